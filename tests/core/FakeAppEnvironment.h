// A scripted platform for the application object: a program path, a title, folders and a
// clock the test sets, and a record of what the object asked of the platform (message pumps,
// shown exceptions, the privilege, system exit requests, terminations).
#pragma once

#include <core/QVXClass.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qvxtest {

class FakeAppEnvironment : public qvx::IQVXAppEnvironment {
public:
    qvx::String Path = u"C:\\Programs\\Tool\\tool.exe";
    qvx::String TitleText = u"Tool";
    std::map<qvx::TQVXPathPrefix, qvx::String> Folders;
    qvx::TDateTime Clock = qvx::EncodeDate(2024, 3, 5) + qvx::EncodeTime(14, 7, 9, 0);
    bool PrivilegeGranted = true;
    bool ExitAccepted = true;

    int PrivilegeRequests = 0;
    std::vector<unsigned> ExitRequests;
    int Terminations = 0;
    int MessagePumps = 0;
    std::vector<std::string> Shown;
    // Runs inside ProcessMessages, as a message handled there would.
    std::function<void()> DuringMessages;

    qvx::String ProgramPath() override { return Path; }
    qvx::String Title() override { return TitleText; }
    void SetTitle(const qvx::String& title) override { TitleText = title; }
    qvx::String PrefixDirectory(qvx::TQVXPathPrefix prefix) override {
        const auto it = Folders.find(prefix);
        return it == Folders.end() ? qvx::String() : it->second;
    }
    qvx::TDateTime Now() override { return Clock; }
    void ProcessMessages() override {
        ++MessagePumps;
        if (DuringMessages)
            DuringMessages();
    }
    void ShowException(const std::exception& e) override { Shown.push_back(e.what()); }
    bool EnableShutdownPrivilege() override {
        ++PrivilegeRequests;
        return PrivilegeGranted;
    }
    bool RequestSystemExit(unsigned flags) override {
        ExitRequests.push_back(flags);
        return ExitAccepted;
    }
    void TerminateApplication() override { ++Terminations; }
};

} // namespace qvxtest
