#include "serial/port_access.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace selvane::serial {
namespace {

// Read and write for a class of users: owner 0600, group 0060, others 0006.
constexpr uint32_t ownerReadWrite = 0600;
constexpr uint32_t groupReadWrite = 0060;
constexpr uint32_t othersReadWrite = 0006;

bool allows(uint32_t mode, uint32_t bits) { return (mode & bits) == bits; }

std::string userName(uid_t uid) {
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return std::to_string(uid);
    return entry.pw_name;
}

std::string groupName(gid_t gid) {
    group entry{};
    group* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return std::to_string(gid);
    return entry.gr_name;
}

// The groups of this process now: its effective group and the others.
bool sessionHas(gid_t gid) {
    if (::getegid() == gid) return true;
    const int count = ::getgroups(0, nullptr);
    if (count <= 0) return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int got = ::getgroups(count, groups.data());
    return got > 0 && std::find(groups.begin(), groups.begin() + got, gid) != groups.begin() + got;
}

// The groups the user database lists for the user's account now.
bool accountHas(uid_t uid, gid_t gid) {
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return false;
    if (entry.pw_gid == gid) return true;
    int count = 64;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    if (::getgrouplist(entry.pw_name, entry.pw_gid, groups.data(), &count) < 0) {
        groups.resize(static_cast<std::size_t>(count));
        if (::getgrouplist(entry.pw_name, entry.pw_gid, groups.data(), &count) < 0) return false;
    }
    groups.resize(static_cast<std::size_t>(count));
    return std::find(groups.begin(), groups.end(), gid) != groups.end();
}

}  // namespace

AccessAdvice adviseAccess(const PortAccess& a) {
    if (!a.known) return AccessAdvice::Unknown;
    // The owner's bits alone decide for the owner, whatever the group's say.
    if (a.userIsOwner)
        return allows(a.mode, ownerReadWrite) ? AccessAdvice::OtherRefusal
                                              : AccessAdvice::OwnerLacksRights;
    const bool groupMayOpen = allows(a.mode, groupReadWrite);
    if (a.sessionInGroup && groupMayOpen) return AccessAdvice::OtherRefusal;
    if (!a.sessionInGroup && allows(a.mode, othersReadWrite)) return AccessAdvice::OtherRefusal;
    // A member of root's group may do much more than open a port: never the
    // advice, even where that group may open it.
    if (groupMayOpen && a.groupId != 0)
        return a.accountInGroup ? AccessAdvice::LogInAgain : AccessAdvice::JoinGroup;
    return AccessAdvice::UdevRule;
}

std::string modeText(uint32_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

PortAccess portAccessOf(const std::string& devicePath) {
    PortAccess a;
    struct stat st {};
    if (::stat(devicePath.c_str(), &st) != 0) return a;
    a.known = true;
    a.mode = static_cast<uint32_t>(st.st_mode & 07777);
    a.ownerId = st.st_uid;
    a.ownerName = userName(st.st_uid);
    a.groupId = st.st_gid;
    a.groupName = groupName(st.st_gid);
    const uid_t user = ::geteuid();
    a.userIsOwner = user == st.st_uid;
    a.sessionInGroup = sessionHas(st.st_gid);
    a.accountInGroup = accountHas(user, st.st_gid);
    return a;
}

}  // namespace selvane::serial
