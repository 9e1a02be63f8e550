#pragma once
// Who may open a serial device, and what to tell a user who may not.
//
// A device node has an owner, a group and permission bits, as every file. A
// user opens it when the bits of the class the user falls in allow reading
// and writing: the owner's bits for its owner, else the group's bits for a
// member of its group, else the others' bits. On Debian a USB adapter's port
// is created root:dialout 0660, so joining 'dialout' is the usual advice; but
// a port that its group may not open (root:root 0600, say) is not helped by
// joining that group, and joining 'root' gives an account the run of the
// machine. The advice therefore names a group only when that group may read
// and write the port, and otherwise says who may and points to the usual
// way: a udev rule that gives the port to 'dialout'.
#include <cstdint>
#include <string>

namespace selvane::serial {

// The device's ownership and the user's place in it.
struct PortAccess {
    bool known = false;  // the device could be looked at (stat)
    uint32_t mode = 0;   // permission bits, 07777
    uint32_t ownerId = 0;
    std::string ownerName;  // the user database's name, else the number
    uint32_t groupId = 0;
    std::string groupName;  // the group database's name, else the number
    bool userIsOwner = false;
    // The group is one of this program's groups now.
    bool sessionInGroup = false;
    // The user's account is listed in the group (it may have joined after
    // this session began: the session keeps the groups it began with).
    bool accountInGroup = false;

    bool operator==(const PortAccess&) const = default;
};

enum class AccessAdvice : uint8_t {
    // Nothing is known of the device's ownership.
    Unknown,
    // The user owns the device but its owner's bits forbid reading or
    // writing: give them back (chmod u+rw).
    OwnerLacksRights,
    // The device's group may read and write it and the account is in that
    // group, but this session began before it joined: log out and in again.
    LogInAgain,
    // The device's group (not root) may read and write it: join it.
    JoinGroup,
    // Neither its group nor the others may open it (or its group is root):
    // only its owner may, or nobody but root. A udev rule giving the port to
    // 'dialout' is the usual way.
    UdevRule,
    // The bits let this user read and write it: something else refuses (an
    // access control list, a security module).
    OtherRefusal,
};

// The group the advice may name: the device's, only when it may read and write.
constexpr const char* usualSerialGroup = "dialout";

AccessAdvice adviseAccess(const PortAccess& access);

// The bits as a person reads them: "0660".
std::string modeText(uint32_t mode);

// The ownership of the device at the path and this process's user and groups.
PortAccess portAccessOf(const std::string& devicePath);

}  // namespace selvane::serial
