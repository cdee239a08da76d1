/*
 * Turns a failure of SQLite into a Chinese sentence that names the data file. The primary result
 * code picks the sentence, and the engine's own text, when there is any, is added behind it.
 */
#include "data/engine_messages.h"

#include <QDir>
#include <sqlite3.h>

namespace engine_messages {

QString describe(int extendedCode, const QString &engineText, const QString &dataFile)
{
    const QString file = QDir::toNativeSeparators(dataFile);
    QString text;
    // An extended code carries its primary code in the low byte: SQLITE_IOERR_SHORT_READ is 522,
    // and 522 & 0xff is 10, SQLITE_IOERR. Without the mask such codes would fall to the default.
    switch (extendedCode & 0xff) {
    case SQLITE_READONLY:
        text = QStringLiteral("数据文件 %1 是只读的，不能写入").arg(file);
        break;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        text = QStringLiteral("数据文件 %1 已损坏，可以用备份恢复它").arg(file);
        break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        text = QStringLiteral("数据文件 %1 正被另一个程序使用，请稍后再试").arg(file);
        break;
    case SQLITE_FULL:
        text = QStringLiteral("磁盘已满，数据文件 %1 无法写入").arg(file);
        break;
    case SQLITE_IOERR:
        text = QStringLiteral("读写数据文件 %1 时出错，文件可能已被移走、删除或损坏").arg(file);
        break;
    case SQLITE_CANTOPEN:
        text = QStringLiteral("无法打开数据文件 %1").arg(file);
        break;
    case SQLITE_PERM:
    case SQLITE_AUTH:
        text = QStringLiteral("没有权限访问数据文件 %1").arg(file);
        break;
    case SQLITE_NOMEM:
        text = QStringLiteral("内存不足，无法处理数据文件 %1").arg(file);
        break;
    default:
        // Returns at once because the engine's text is already in this sentence.
        return QStringLiteral("数据文件 %1：%2").arg(file, engineText);
    }
    if (engineText.isEmpty())
        return text;
    return QStringLiteral("%1（%2）").arg(text, engineText);
}

} // namespace engine_messages
