#include "ui/data_file_key.h"

#include "app/app_settings.h"
#include "users/file_key.h"

#include <utility>

DataFileKey::DataFileKey(QString text, const AppSettings &settings)
    : m_text(std::move(text)), m_settings(settings)
{
}

DataFileKey::~DataFileKey()
{
    // The connection holds the other copy of the key text; it wipes it when it closes.
    filekey::wipe(m_text);
}

bool DataFileKey::isPasswordKeyed() const
{
    return filekey::isPasswordKey(m_text);
}

bool DataFileKey::passwordOpensFile(const QString &password) const
{
    return filekey::passwordMatches(password, m_text);
}

QString DataFileKey::text() const
{
    return isPasswordKeyed() ? m_text : m_settings.dataFilePassword();
}

void DataFileKey::wipe()
{
    filekey::wipe(m_text);
}

void DataFileKey::replace(QString &newKey)
{
    filekey::wipe(m_text);
    m_text = newKey;
    filekey::wipe(newKey);
}
