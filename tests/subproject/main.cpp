// Links the core library from a parent project; built, not run.
#include "data/row_cache.h"

int main()
{
    RowCache cache(8, 4);
    cache.entry(1).columns = 1;
    return cache.find(1, 1) ? 0 : 1;
}
