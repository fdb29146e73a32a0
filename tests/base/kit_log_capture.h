// Captures the kit log of one test in a temporary file so tests can assert on messages.
#pragma once

#include "base/sys_log.h"

#include "tests/common/test_util.h"

#include <string>

namespace vxtest {

// Opens the kit log in a fresh folder at the given level; closes it and puts the
// level back to ERROR when it goes.
class KitLogCapture {
public:
    explicit KitLogCapture(int level = LL_TRACE) : base_(dir_.file("kit"))
    {
        ok_ = log_time_init(base_.c_str()) == 0;
        log_set_level(level);
    }
    ~KitLogCapture()
    {
        log_close();
        log_set_level(LL_ERROR);
    }
    KitLogCapture(const KitLogCapture&) = delete;
    KitLogCapture& operator=(const KitLogCapture&) = delete;

    bool ok() const { return ok_; }
    std::string text() const { return read_file(base_ + ".log"); }
    // Whether a line "[LEVEL] message" was written (message given without the line end).
    bool has(const char* level, const std::string& message) const
    {
        return text().find(std::string("[") + level + "] " + message + "\r\n") != std::string::npos;
    }
    bool mentions(const std::string& fragment) const { return text().find(fragment) != std::string::npos; }
    // Starts the file again empty.
    void clear() { log_time_reinit(base_.c_str()); }

private:
    TempDir dir_;
    std::string base_;
    bool ok_ = false;
};

} // namespace vxtest
