#pragma once
#include <QtGlobal>

#include <string>
#ifndef Q_OS_WIN
#include <clocale>
#include <locale.h>
#endif

// While it lives, the C library formats numbers on this thread with "." as the
// decimal point, whatever locale the process runs in (Qt takes the user's at
// start-up on Unix). For libraries that write file formats with printf.
class CNumericLocale {
public:
    CNumericLocale();
    ~CNumericLocale();
    CNumericLocale(const CNumericLocale&) = delete;
    CNumericLocale& operator=(const CNumericLocale&) = delete;

private:
#ifdef Q_OS_WIN
    int previousMode_ = 0;
    std::string previousNumeric_;
#else
    locale_t numeric_ = nullptr;
    locale_t previous_ = nullptr;
#endif
};
