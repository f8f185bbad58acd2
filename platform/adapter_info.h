// Host network adapters as the tester detection and the program's MAC lookup see them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qx::platform {

// The one rule for an adapter's description: its interface alias when set (asked through
// netlink, so it answers for the caller's network namespace), else the capture library's
// description, else the USB manufacturer and product strings from sysfs; empty when none.
std::string adapterDescription(const std::string& ifname, const char* pcapDescription);

// Interface alias (IFLA_IFALIAS) of the caller's network namespace; empty when unset or unknown.
std::string interfaceAlias(const std::string& ifname);

// "Manufacturer Product" of the USB device behind the interface; empty when not a USB device.
std::string usbDescription(const std::string& ifname);

using MacAddress = std::array<uint8_t, 6>;

struct AdapterEntry {
    std::string name;
    std::string description; // by adapterDescription (no capture description)
    MacAddress mac{};
};

// Every interface with a hardware address (getifaddrs, AF_PACKET), in enumeration order.
std::vector<AdapterEntry> listAdapters();

// MAC address of the first adapter whose description starts with the given prefix.
std::optional<MacAddress> findMacByDescriptionPrefix(const std::string& prefix);

} // namespace qx::platform
