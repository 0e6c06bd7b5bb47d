/*
 * Supplies the fixed database name that MockConnection reports as its DBMS.
 */
#include "MockBanner.h"

extern "C" const char* PQmockBanner()
{
    return "Mock Database";
}
