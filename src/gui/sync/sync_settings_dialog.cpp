/*
 * Edits the CardDAV account in a working copy, m_account, read from the data file when the dialog
 * is built. testConnection() sends the typed values to the server and fills the list of address
 * books from the answer, which comes in a callback; a fingerprint accepted on the way goes into
 * the copy. accept() lays the fields over the copy and saves it, so a cancelled dialog leaves the
 * stored account as it was.
 */
#include "sync/sync_settings_dialog.h"

#include "common/run_command.h"
#include "data/data_error.h"
#include "sync/carddav_sync.h"
#include "sync/dav_client.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

SyncSettingsDialog::SyncSettingsDialog(Database *db, QWidget *parent)
    : QDialog(parent), m_db(db), m_client(new DavClient(this)), m_account(sync_store::account(*db))
{
    setObjectName(QStringLiteral("TForm_tbsz"));
    setWindowTitle(QStringLiteral("同步设置"));
    auto *form = new QFormLayout;
    m_server = new QLineEdit(m_account.server, this);
    m_server->setObjectName(QStringLiteral("Edit_fwq"));
    m_server->setPlaceholderText(QStringLiteral("https://cloud.example.cn"));
    m_server->setMinimumWidth(320);
    m_user = new QLineEdit(m_account.user, this);
    m_user->setObjectName(QStringLiteral("Edit_yh"));
    m_password = new QLineEdit(m_account.password, this);
    m_password->setObjectName(QStringLiteral("Edit_mm"));
    m_password->setEchoMode(QLineEdit::Password);
    m_test = new QPushButton(QStringLiteral("测试连接"), this);
    m_test->setObjectName(QStringLiteral("Button_cslj"));
    m_books = new QComboBox(this);
    m_books->setObjectName(QStringLiteral("ComboBox_txl"));
    // Until a test lists the books by name, the stored one is shown by its address. Without this
    // entry, changing only the password and pressing 确定 would save an empty book.
    if (!m_account.book.isEmpty())
        m_books->addItem(m_account.book, m_account.book);
    m_result = new QLabel(this);
    m_result->setObjectName(QStringLiteral("Label_jg"));
    m_result->setWordWrap(true);
    form->addRow(QStringLiteral("服务器"), m_server);
    form->addRow(QStringLiteral("用户名"), m_user);
    form->addRow(QStringLiteral("密码"), m_password);
    form->addRow(QString(), m_test);
    form->addRow(QStringLiteral("通讯录"), m_books);
    form->addRow(QString(), m_result);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole)
        ->setObjectName(QStringLiteral("Button_qd"));
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("Button_qx"));
    connect(buttons, &QDialogButtonBox::accepted, this, &SyncSettingsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_test, &QPushButton::clicked, this, &SyncSettingsDialog::testConnection);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

void SyncSettingsDialog::testConnection()
{
    const QUrl url = QUrl::fromUserInput(m_server->text().trimmed());
    if (const QString problem = addressProblem(url); !problem.isEmpty()) {
        m_result->setText(problem);
        return;
    }
    m_test->setEnabled(false);
    m_result->setText(QStringLiteral("正在连接…"));
    m_client->abortAll();
    m_client->setCredentials(m_user->text(), m_password->text());
    m_client->setAcceptedFingerprint(m_account.fingerprint);
    discoverAddressBooks(m_client, url, [this](const QList<AddressBook> &books, const DavReply &failure) {
        m_test->setEnabled(true);
        // Looked at before the list, so that the user can decide instead of only reading an error.
        // Yes puts the fingerprint into m_account and runs the test again, which hands it to the
        // client; it reaches the data file only with 确定.
        if (!failure.certificateProblem.isEmpty()) {
            m_result->setText(failure.error);
            const auto answer = QMessageBox::question(
                this, QStringLiteral("证书"),
                QStringLiteral("服务器 %1 的证书不受信任：%2\n\n证书指纹（SHA-256）：\n%3\n\n"
                               "请与服务器管理员核对指纹。确实是这台服务器的证书，接受它吗？")
                    .arg(failure.url.authority(), failure.certificateProblem, failure.fingerprint));
            if (answer == QMessageBox::Yes) {
                m_account.fingerprint = failure.fingerprint;
                testConnection();
            }
            return;
        }
        if (books.isEmpty()) {
            m_result->setText(failure.status == 401 ? QStringLiteral("服务器不接受用户名或密码")
                                                    : failure.error);
            return;
        }
        // clear() drops the selection, so the address of the chosen book is kept and looked for
        // among the new entries. When it is not there, the combo box stays on its first entry.
        const QString chosen = m_books->currentData().toString();
        m_books->clear();
        for (const AddressBook &b : books)
            m_books->addItem(b.name, b.url);
        if (const int at = m_books->findData(chosen); at >= 0)
            m_books->setCurrentIndex(at);
        m_result->setText(QStringLiteral("连接成功，找到 %1 个通讯录").arg(books.size()));
    });
}

void SyncSettingsDialog::accept()
{
    const QUrl url = QUrl::fromUserInput(m_server->text().trimmed());
    // An empty server is accepted although it is no address: saving it switches the automatic
    // syncs off, since they need a server in the account.
    if (const QString problem = addressProblem(url);
        !problem.isEmpty() && !m_server->text().trimmed().isEmpty()) {
        m_result->setText(problem);
        return;
    }
    sync_store::Account a = m_account;
    a.server = m_server->text().trimmed().isEmpty() ? QString() : url.toString();
    a.user = m_user->text();
    a.password = m_password->text();
    a.book = m_books->currentData().toString();
    // The dialog closes only after a save that worked; otherwise it stays open with what was
    // typed.
    const bool saved = runCommand(this, [&] { sync_store::saveAccount(*m_db, a); });
    if (saved)
        QDialog::accept();
}
