#include "export/CNumericLocale.h"

#ifdef Q_OS_WIN

#include <clocale>
#include <locale.h>

CNumericLocale::CNumericLocale() : previousMode_(_configthreadlocale(_ENABLE_PER_THREAD_LOCALE))
{
    if (const char* numeric = std::setlocale(LC_NUMERIC, nullptr))
        previousNumeric_ = numeric;
    std::setlocale(LC_NUMERIC, "C");
}

CNumericLocale::~CNumericLocale()
{
    if (!previousNumeric_.empty())
        std::setlocale(LC_NUMERIC, previousNumeric_.c_str());
    _configthreadlocale(previousMode_);
}

#else

CNumericLocale::CNumericLocale()
{
    // The thread's locale with its numbers taken from "C"; on failure (no
    // memory) numbers stay as they were.
    if (locale_t base = duplocale(uselocale(locale_t(0)))) {
        numeric_ = newlocale(LC_NUMERIC_MASK, "C", base);
        if (!numeric_)
            freelocale(base);
    }
    if (numeric_)
        previous_ = uselocale(numeric_);
}

CNumericLocale::~CNumericLocale()
{
    if (!numeric_)
        return;
    uselocale(previous_);
    freelocale(numeric_);
}

#endif
