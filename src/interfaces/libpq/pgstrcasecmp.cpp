// ASCII-only case-insensitive comparison; locale-independent on purpose.

#include "libpq-int.h"

// Folds A-Z to lower case byte by byte and returns the difference of the first unequal pair as
// unsigned values: "ab" against "AC" gives 'b' - 'c', or -1; texts ending together give 0.
int pg_strcasecmp(const char* s1, const char* s2)
{
    for (;; ++s1, ++s2)
    {
        unsigned char c1 = static_cast<unsigned char>(*s1);
        unsigned char c2 = static_cast<unsigned char>(*s2);
        if (c1 >= 'A' && c1 <= 'Z')
        {
            c1 = static_cast<unsigned char>(c1 + ('a' - 'A'));
        }
        if (c2 >= 'A' && c2 <= 'Z')
        {
            c2 = static_cast<unsigned char>(c2 + ('a' - 'A'));
        }
        if (c1 != c2)
        {
            return c1 - c2;
        }
        if (c1 == 0)
        {
            return 0;
        }
    }
}
