// The control panel's application object with a real wx loop under Xvfb, for the tests of its
// windows and its server in this process. One application per test program, made in a root of its
// own (its lock file lives there) by the environment, before the first test; a test program
// registers it once (CplAppTestEnvironment.cpp). Its tests have a root each, with the panel's US texts loaded and an empty machine hive.
#pragma once

#include "RavlinCplApp.h"
#include "TempRoot.h"
#include "WxXvfb.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

class CCplAppEnvironment : public CWxXvfbEnvironment
{
public:
    CCplAppEnvironment();
    ~CCplAppEnvironment() override;

    void SetUp() override;
    void TearDown() override;

    // The application; null when it could not be made, and then *why says why.
    static CRavlinCplApp* App(std::string* why = nullptr);
    // The root the application was made in.
    static const std::string& AppRoot();

private:
    std::unique_ptr<CScopedTempRoot> m_pRoot;
};

class CplAppTest : public WxXvfbTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    CRavlinCplApp* m_pApp = nullptr;
};
