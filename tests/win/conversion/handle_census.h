// How many kernel handles this process holds, from the system's handle list.
// GetProcessHandleCount would say it directly, but Wine always answers 0 there.
#pragma once

#include <windows.h>

#include <vector>

namespace velmora::conversion::testing {

// -1 when the system does not give the list.
inline int HandlesOfThisProcess() {
    // SYSTEM_HANDLE_TABLE_ENTRY_INFO as Wine fills it; Windows splits the first field into
    // a 16-bit process id and a back-trace index, which reads the same for small ids.
    struct Entry {
        ULONG ownerProcessId;
        BYTE objectType;
        BYTE flags;
        USHORT handle;
        PVOID object;
        ACCESS_MASK access;
    };
    struct List {  // SYSTEM_HANDLE_INFORMATION
        ULONG count;
        Entry entries[1];
    };
    using Query = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
    constexpr ULONG kSystemHandleInformation = 16;
    constexpr LONG kInfoLengthMismatch = static_cast<LONG>(0xC0000004L);
    const auto query = reinterpret_cast<Query>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation")));
    if (query == nullptr) return -1;
    std::vector<char> buffer(1 << 16);
    LONG status;
    ULONG needed = 0;
    while ((status = query(kSystemHandleInformation, buffer.data(),
                           static_cast<ULONG>(buffer.size()), &needed)) == kInfoLengthMismatch) {
        buffer.resize(buffer.size() * 2);
    }
    if (status != 0) return -1;
    const auto* list = reinterpret_cast<const List*>(buffer.data());
    int count = 0;
    for (ULONG i = 0; i < list->count; ++i) {
        if (list->entries[i].ownerProcessId == GetCurrentProcessId()) ++count;
    }
    return count;
}

}  // namespace velmora::conversion::testing
