#include "ui/main_window.h"

#include "app/app_settings.h"
#include "data/database.h"
#include "data/table_view.h"

TForm_qvr::TForm_qvr(const QString &dataFilePath, QWidget *parent)
    : QWidget(parent), m_dataFilePath(dataFilePath), m_settings(std::make_unique<AppSettings>(dataFilePath)),
      m_db(std::make_unique<Database>())
{
    setObjectName(QStringLiteral("Form_qvr"));
    setWindowTitle(QStringLiteral("DunmoQelvar 2.0"));
    FormCreate();
}

TForm_qvr::~TForm_qvr() = default;

TableView *TForm_qvr::view(const QString &objectName) const
{
    return findChild<TableView *>(objectName);
}

void TForm_qvr::FormCreate()
{
    m_db->close();
    m_db->open(m_dataFilePath, m_settings->dataFilePassword());
}
