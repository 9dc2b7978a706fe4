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
        m_text = testing::internal::GetCapturedStderr();
        return m_text;
    }
    ~StderrCapture() { Take(); }

private:
    bool m_taken = false;
    std::string m_text;
};
