// Adapter descriptions and hardware addresses of the host's interfaces.
#include "adapter_info.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

namespace qx::platform {

namespace {

// Strips only trailing newlines, carriage returns and spaces; leading whitespace stays.
std::string trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' '))
        s.pop_back();
    return s;
}

// Gives the first line of the file, trimmed; a missing or unreadable file yields an empty string.
std::string readLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return trim(line);
}

} // namespace

std::string interfaceAlias(const std::string& ifname) {
    unsigned index = if_nametoindex(ifname.c_str());
    // Index 0 means no interface of that name, so no netlink socket is opened.
    if (index == 0)
        return {};
    int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0)
        return {};
    struct {
        nlmsghdr nh;
        ifinfomsg ifi;
    } req{};
    // Asks for one link by its index with a plain request (no dump), so the answer is that link's
    // RTM_NEWLINK message.
    req.nh.nlmsg_len = NLMSG_LENGTH(sizeof(ifinfomsg));
    req.nh.nlmsg_type = RTM_GETLINK;
    req.nh.nlmsg_flags = NLM_F_REQUEST;
    req.nh.nlmsg_seq = 1;
    req.ifi.ifi_family = AF_UNSPEC;
    req.ifi.ifi_index = static_cast<int>(index);

    std::string alias;
    timeval tv{1, 0}; // the kernel answers at once; never hang on a broken socket
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (sendto(fd, &req, req.nh.nlmsg_len, 0, reinterpret_cast<sockaddr*>(&kernel),
               sizeof kernel) >= 0) {
        // Aligned to nlmsghdr so the buffer can be walked as netlink headers; one recv is read,
        // with the one-second timeout above bounding the wait.
        alignas(nlmsghdr) char buf[16384];
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n > 0) {
            for (auto* nh = reinterpret_cast<nlmsghdr*>(buf);
                 NLMSG_OK(nh, static_cast<unsigned>(n)); nh = NLMSG_NEXT(nh, n)) {
                if (nh->nlmsg_type != RTM_NEWLINK)
                    continue;
                auto* ifi = static_cast<ifinfomsg*>(NLMSG_DATA(nh));
                // The attribute bytes follow the ifinfomsg header; RTA_OK stops the walk once
                // fewer bytes remain than a valid attribute needs.
                int len = static_cast<int>(nh->nlmsg_len - NLMSG_LENGTH(sizeof(*ifi)));
                for (auto* rta = IFLA_RTA(ifi); RTA_OK(rta, len); rta = RTA_NEXT(rta, len)) {
                    if (rta->rta_type == IFLA_IFALIAS) {
                        const char* p = static_cast<const char*>(RTA_DATA(rta));
                        // strnlen bounds the copy by the payload, so an alias without a terminator
                        // stays inside the attribute.
                        alias.assign(p, strnlen(p, RTA_PAYLOAD(rta)));
                    }
                }
            }
        }
    }
    // Reached on every path after the socket opened, including a failed send or receive.
    close(fd);
    return alias;
}

std::string usbDescription(const std::string& ifname) {
    // Names that could lead outside /sys/class/net, such as "..", "." or any with a slash, are
    // refused before a path is built.
    if (ifname.empty() || ifname.find('/') != std::string::npos || ifname == "." || ifname == "..")
        return {};
    // device -> the USB interface; its parent holds the device's strings.
    const std::string base = "/sys/class/net/" + ifname + "/device/../";
    std::string manufacturer = readLine(base + "manufacturer");
    std::string product = readLine(base + "product");
    // Both strings give "Manufacturer Product"; one gives that one alone; neither gives empty.
    if (manufacturer.empty())
        return product;
    if (product.empty())
        return manufacturer;
    return manufacturer + " " + product;
}

std::string adapterDescription(const std::string& ifname, const char* pcapDescription) {
    std::string alias = interfaceAlias(ifname);
    if (!alias.empty())
        return alias;
    if (pcapDescription != nullptr && pcapDescription[0] != '\0')
        return pcapDescription;
    return usbDescription(ifname);
}

std::vector<AdapterEntry> listAdapters() {
    std::vector<AdapterEntry> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return out;
    for (ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
        if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_PACKET || a->ifa_name == nullptr)
            continue;
        const auto* ll = reinterpret_cast<const sockaddr_ll*>(a->ifa_addr);
        // Only six-byte hardware addresses are kept, since AdapterEntry holds exactly six.
        if (ll->sll_halen != 6)
            continue;
        AdapterEntry e;
        e.name = a->ifa_name;
        std::memcpy(e.mac.data(), ll->sll_addr, 6);
        out.push_back(std::move(e));
    }
    freeifaddrs(list);
    // Descriptions are filled after freeifaddrs; each name was copied into a string, so the list
    // is no longer needed.
    for (auto& e : out)
        e.description = adapterDescription(e.name, nullptr);
    return out;
}

std::optional<MacAddress> findMacByDescriptionPrefix(const std::string& prefix) {
    for (const auto& e : listAdapters())
        if (e.description.compare(0, prefix.size(), prefix) == 0)
            return e.mac;
    return std::nullopt;
}

} // namespace qx::platform
