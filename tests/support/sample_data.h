#pragma once

#include <QString>

// Creates a data file with a few records in every notebook (Chinese names, memos, tips
// and sites), with the program's own password for data files beside it.
//
// Contacts, in stored order: 张伟 (group 同学), 李娜, 王强 (group 同事); 张伟's 手机 is
// 13812345678 and 腾讯 10001. Memos: 项目例会, 交电费, 儿童节. Tips: 备份数据文件,
// 泡茶的水温. Sites: 中文维基百科, 国家图书馆.
void writeSampleDataFile(const QString &dataFile);
