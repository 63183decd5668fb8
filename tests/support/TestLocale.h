#pragma once
// The C library's locale switched, for the life of the object, to one whose
// decimal point is two bytes in UTF-8: Pashto, ps_AF.UTF-8, with U+066B. The
// editor runs in the author's locale (Qt sets it from the environment at
// start-up), so the song files must read and write the same numbers there.
// ctest makes the locale first (tests/support/make_test_locale.sh) and points
// LOCPATH at it; Active() is false, and the test must fail, when it is missing.
#include <clocale>
#include <cstring>
#include <string>

class MultiBytePointLocale {
public:
    MultiBytePointLocale() : mPrevious(std::setlocale(LC_ALL, nullptr))
    {
        mActive = std::setlocale(LC_ALL, "ps_AF.UTF-8") != nullptr &&
                  std::strcmp(std::localeconv()->decimal_point, "\xD9\xAB") == 0;
    }
    ~MultiBytePointLocale() { std::setlocale(LC_ALL, mPrevious.c_str()); }
    MultiBytePointLocale(const MultiBytePointLocale&) = delete;
    MultiBytePointLocale& operator=(const MultiBytePointLocale&) = delete;

    bool Active() const { return mActive; }
    static const char* Missing() { return "ps_AF.UTF-8 cannot be set: run the tests through ctest, which makes it"; }

private:
    std::string mPrevious;
    bool mActive = false;
};
