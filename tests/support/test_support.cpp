#include "support/test_support.h"

TestDir::TestDir() {}

QString TestDir::path(const QString &name) const
{
    return m_dir.filePath(name);
}
