// The advice to a user who may not open a port, computed from the device's
// owner, group and bits: a group is named only when it may read and write the
// port (and never root's group); otherwise the advice says who may and points
// to a udev rule that gives the port to 'dialout'.
#include "serial/port_access.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "form/link_texts.h"
#include "serial/open_failure.h"
#include "test_files.h"

namespace selvane::serial {
namespace {

// The path is only put into the texts: the expected parts below spell it out, in the opening
// sentence and in the chmod command, so a change here must be made there too.
constexpr const char* path = "/dev/ttyUSB0";

// Builds the facts about the device alone; withUser adds how the user stands to it. Names and ids
// are passed in, so 'anna' or 'uucp' need not exist on the machine that runs the test.
PortAccess device(const char* owner, uint32_t ownerId, const char* group, uint32_t groupId,
                  uint32_t mode) {
    PortAccess a;
    // Sets these records apart from a plain PortAccess{}, for which the advice must be Unknown.
    a.known = true;
    a.ownerName = owner;
    a.ownerId = ownerId;
    a.groupName = group;
    a.groupId = groupId;
    a.mode = mode;
    return a;
}

// Takes its record by value, so one device can serve several rows with different users.
PortAccess withUser(PortAccess a, bool owner, bool session, bool account) {
    a.userIsOwner = owner;
    a.sessionInGroup = session;
    a.accountInGroup = account;
    return a;
}

// The rows fill this by position, so the order of the fields matters. An empty list of parts
// checks nothing for that language.
struct AdviceCase {
    const char* what;
    PortAccess access;
    AccessAdvice advice;
    std::vector<std::string> english;  // parts of the English advice
    std::vector<std::string> italian;  // parts of the Italian advice
    // Searched for in both texts, so words that both languages share, such as 'usermod', work best
    // here.
    std::vector<std::string> never;    // in neither language
};

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The rows also pin the order of the decision. An owner is judged by the owner's bits alone, as
// the system does it: mode 0060 with both group flags set still gives OwnerLacksRights. A group
// needs read and write together: in 0620 its digit is 2, write without read, so joining 'tty'
// would not help.
TEST(PortAccess, AdviceFollowsWhoMayReadAndWriteThePort) {
    // Three rows share this device and differ only in the user: in neither group list gives
    // JoinGroup, in the account's but not the session's gives LogInAgain, in both gives
    // OtherRefusal.
    const PortAccess dialout660 = device("root", 0, "dialout", 20, 0660);
    // clang-format off
    const AdviceCase cases[] = {
        {"group dialout may read and write, user outside it",
         withUser(dialout660, false, false, false), AccessAdvice::JoinGroup,
         {"Its group 'dialout' may read and write it: join that group with 'sudo usermod -aG "
          "dialout $USER', then log out and in again"},
         {"Il suo gruppo 'dialout' può leggerla e scriverla", "sudo usermod -aG dialout $USER"},
         {"udev"}},
        {"group uucp (another distribution's) may read and write",
         withUser(device("root", 0, "uucp", 14, 0660), false, false, false), AccessAdvice::JoinGroup,
         {"'sudo usermod -aG uucp $USER'"}, {"'sudo usermod -aG uucp $USER'"}, {"dialout"}},
        {"the account joined dialout after this session began",
         withUser(dialout660, false, false, true), AccessAdvice::LogInAgain,
         {"this session began before it joined: log out and in again"},
         {"chiudere la sessione e rientrare"}, {"usermod", "udev"}},
        {"owner only, root:root 0600",
         withUser(device("root", 0, "root", 0, 0600), false, false, false), AccessAdvice::UdevRule,
         {"Only its owner 'root' may read and write it (owner 'root', group 'root', mode 0600)",
          "udev rule that gives the port to the 'dialout' group", "then join 'dialout'"},
         {"Solo il proprietario 'root' può leggerla e scriverla", "regola udev"},
         {"usermod -aG root", "join that group"}},
        {"root's group may read and write: joining it is never the advice",
         withUser(device("root", 0, "root", 0, 0660), false, false, false), AccessAdvice::UdevRule,
         {"udev rule"}, {"regola udev"}, {"usermod -aG root"}},
        {"group dialout may not open it, root:dialout 0600",
         withUser(device("root", 0, "dialout", 20, 0600), false, false, false),
         AccessAdvice::UdevRule,
         {"Only its owner 'root' may read and write it (owner 'root', group 'dialout', mode 0600)"},
         {"gruppo 'dialout', permessi 0600"}, {"usermod"}},
        {"group tty may write but not read (a terminal's 0620)",
         withUser(device("anna", 1000, "tty", 5, 0620), false, false, false),
         AccessAdvice::UdevRule, {"Only its owner 'anna' may", "mode 0620"},
         {"Solo il proprietario 'anna'"}, {"usermod -aG tty"}},
        {"nobody may, root:dialout 0000",
         withUser(device("root", 0, "dialout", 20, 0), false, false, false), AccessAdvice::UdevRule,
         {"Nobody but root may read and write it"}, {"Nessuno tranne root"}, {"usermod"}},
        {"the user owns it but the owner's bits forbid it",
         withUser(device("anna", 1000, "dialout", 20, 0060), true, true, true),
         AccessAdvice::OwnerLacksRights,
         {"Its owner is this user", "'chmod u+rw /dev/ttyUSB0'"}, {"'chmod u+rw /dev/ttyUSB0'"},
         {"usermod"}},
        {"the user owns it and the bits allow it",
         withUser(device("anna", 1000, "dialout", 20, 0600), true, false, false),
         AccessAdvice::OtherRefusal, {"something else refuses"}, {"la rifiuta qualcos'altro"},
         {"usermod"}},
        {"the session is in the group, which may read and write",
         withUser(dialout660, false, true, true), AccessAdvice::OtherRefusal,
         {"access control list or a security module"}, {"modulo di sicurezza"}, {"usermod"}},
        {"everybody may read and write",
         withUser(device("root", 0, "dialout", 20, 0666), false, false, false),
         AccessAdvice::OtherRefusal, {"something else refuses"}, {}, {"usermod"}},
        {"the device could not be looked at", PortAccess{}, AccessAdvice::Unknown,
         {"ask the administrator"}, {"chiedere all'amministratore"}, {"usermod", "dialout"}},
    };
    // clang-format on
    for (const AdviceCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(adviseAccess(c.access), c.advice);
        // The record travels inside the failure, as the texts take it, so the advice value and
        // both wordings are checked against the same facts.
        OpenFailure f;
        f.reason = OpenReason::PermissionDenied;
        f.access = c.access;
        const std::string english = describeOpenFailure(path, f);
        const std::string italian = form::openFailureText(i18n::Language::Italian, path, f);
        // With a start position of 0, rfind can match only at the very beginning, so this tests a
        // prefix; the advice follows it.
        EXPECT_EQ(english.rfind("permission denied: this user may not open /dev/ttyUSB0. ", 0), 0u)
            << english;
        for (const std::string& part : c.english) EXPECT_TRUE(has(english, part)) << english;
        for (const std::string& part : c.italian) EXPECT_TRUE(has(italian, part)) << italian;
        for (const std::string& part : c.never) {
            EXPECT_FALSE(has(english, part)) << english;
            EXPECT_FALSE(has(italian, part)) << italian;
        }
    }
}

// Uses a real file, since its owner and bits can be set without a serial device or special rights.
TEST(PortAccess, ReadsTheOwnerGroupAndBitsOfTheDevice) {
    const testing::TempFolder dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string file = dir / "port";
    // The temporary stream is closed at the end of this statement, so the file exists before its
    // bits are changed.
    std::ofstream(file).put('x');
    // Set explicitly because the bits of a new file depend on the umask, which chmod ignores.
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    const PortAccess a = portAccessOf(file);
    EXPECT_TRUE(a.known);
    // Permission bits only: the raw st_mode of a regular file would be 0100640.
    EXPECT_EQ(a.mode, 0640u);
    EXPECT_EQ(a.ownerId, ::geteuid());
    EXPECT_TRUE(a.userIsOwner);
    // A new file takes its creator's effective group, unless its folder has the set-group-ID bit.
    EXPECT_EQ(a.groupId, ::getegid());
    const group* g = ::getgrgid(::getegid());
    // A group id without an entry in the group database is named by its decimal number.
    EXPECT_EQ(a.groupName, g != nullptr ? std::string(g->gr_name) : std::to_string(::getegid()));
    // Membership is reported apart from rights: it is true here although 0640 lets the group only
    // read.
    EXPECT_TRUE(a.sessionInGroup);
    EXPECT_EQ(modeText(a.mode), "0640");

    // A failed lookup is told by this flag, the state that the last row of the table turns into
    // Unknown.
    EXPECT_FALSE(portAccessOf("/no/such/device/here").known);
}

}  // namespace
}  // namespace selvane::serial
