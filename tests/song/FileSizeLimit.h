#pragma once
// A disk that fills up on demand: while a FileSizeLimit lives, any write past
// `bytes` bytes of a file fails with EFBIG ("File too large"), as a full disk
// would fail it, for root as well.
#include <sys/resource.h>

#include <csignal>

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        mOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        mSet = ::getrlimit(RLIMIT_FSIZE, &mOld) == 0;
        struct rlimit small = mOld;
        small.rlim_cur = bytes;
        mSet = mSet && ::setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileSizeLimit()
    {
        if (mSet)
            ::setrlimit(RLIMIT_FSIZE, &mOld);
        std::signal(SIGXFSZ, mOldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    // False when the limit could not be set (the test then proves nothing).
    bool Active() const { return mSet; }

private:
    struct rlimit mOld {};
    void (*mOldHandler)(int) = SIG_DFL;
    bool mSet = false;
};
