// The toolkit's failed assertions as test failures: without this a test program's assertion opens
// the toolkit's modal "An assertion failed!" window (or stops a program without windows). A test
// program without the Xvfb environment (which installs it too) registers it once,
//
//   static ::testing::Environment* const g_pAssertions =
//       ::testing::AddGlobalTestEnvironment(new CToolkitAssertionsFail);
#pragma once

#include <gtest/gtest.h>
#include <wx/debug.h>
#include <wx/string.h>

inline void FailOnToolkitAssertion(const wxString& file, int line, const wxString& function, const wxString& condition,
                                   const wxString& message)
{
    ADD_FAILURE() << "toolkit assertion at " << file << ":" << line << " in " << function << ": " << condition << " "
                  << message;
}

class CToolkitAssertionsFail : public ::testing::Environment
{
public:
    void SetUp() override { wxSetAssertHandler(FailOnToolkitAssertion); }
};
