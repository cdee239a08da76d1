#pragma once

#include <QHash>
#include <QString>
#include <functional>

// The ready-made texts of a contact. Values are used exactly as stored; a column counts
// as empty only when its text is empty. Lines end with CR LF.

// Reads one column of the current contact as text (a null reads as empty).
using ContactColumnReader = std::function<QString(const QString &column)>;

// Name, telephones and addresses in three blocks, shown in the report area.
QString commonInformationText(const ContactColumnReader &column);
QString commonInformationText(const QHash<QString, QString> &record);

// "姓名：", "电话：", "地址：", "邮编：" lines for the filled columns; copied to the
// clipboard (an empty text leaves the clipboard alone).
QString familyInformationText(const ContactColumnReader &column);
QString familyInformationText(const QHash<QString, QString> &record);

// 姓名, 公司, 电话, 传真, 邮箱, 主页, 地址, 邮编 lines for the filled columns.
QString companyInformationText(const ContactColumnReader &column);
QString companyInformationText(const QHash<QString, QString> &record);
