#pragma once

#include <gtest/gtest.h>

#include <string>

// Collects what the code under test writes to standard error.
class StderrCapture {
public:
    StderrCapture() { testing::internal::CaptureStderr(); }
    std::string Take()
    {
        if (m_taken)
            return m_text;
        m_taken = true;
        m_text += testing::internal::GetCapturedStderr();
        return m_text;
    }
    // Whether what was written so far holds `part`, for waiting on a line
    // written later; the capture goes on (a write by another thread at the
    // very moment it restarts may miss it).
    bool Holds(const std::string& part)
    {
        if (!m_taken) {
            m_text += testing::internal::GetCapturedStderr();
            testing::internal::CaptureStderr();
        }
        return m_text.find(part) != std::string::npos;
    }
    ~StderrCapture() { Take(); }

private:
    bool m_taken = false;
    std::string m_text;
};
