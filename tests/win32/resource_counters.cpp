// Counts of the objects a process holds, probed from the handle tables: Wine 8's GetGuiResources
// and GetProcessHandleCount answer 0 whatever the process holds.
#include "resource_counters.h"

#include <initializer_list>
#include <map>
#include <sstream>
#include <vector>

namespace {

// Wine hands out USER handles as 0x20 + 2 × slot; a handle whose high word is 0 matches the
// slot's object whatever its generation, and so does a GDI handle, so every live object can be
// found by walking the low words.
constexpr ULONG_PTR kFirstUserHandle = 0x20;
constexpr ULONG_PTR kLastUserHandle = 0xFFEF;
constexpr ULONG_PTR kLastGdiHandle = 0xFFFF;

// One row of NtQuerySystemInformation's SystemHandleInformation (class 16).
struct SystemHandleEntry {
    ULONG ownerPid;
    UCHAR objectType;
    UCHAR flags;
    USHORT handle;
    PVOID object;
    ACCESS_MASK access;
};

constexpr ULONG kSystemHandleInformation = 16;
constexpr LONG kStatusInfoLengthMismatch = static_cast<LONG>(0xC0000004);

using QuerySystemInformation = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
using CursorFrameInfo = HCURSOR(WINAPI*)(HCURSOR, DWORD, DWORD, DWORD*, DWORD*);

// An export that the import libraries do not declare; through void (*)() because a function
// pointer cast between unrelated types is otherwise refused.
template <typename Function> Function ProcAddress(const char* module, const char* name) {
    return reinterpret_cast<Function>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA(module), name)));
}

int CountKernelHandles() {
    static const auto query =
        ProcAddress<QuerySystemInformation>("ntdll.dll", "NtQuerySystemInformation");
    if (query == nullptr) {
        return -1;
    }
    std::vector<char> buffer(1 << 16);
    LONG status;
    ULONG length = 0;
    while ((status = query(kSystemHandleInformation, buffer.data(), ULONG(buffer.size()),
                           &length)) == kStatusInfoLengthMismatch) {
        buffer.resize(buffer.size() * 2);
    }
    if (status != 0) {
        return -1;
    }
    const ULONG rows = *reinterpret_cast<const ULONG*>(buffer.data());
    const auto* entries =
        reinterpret_cast<const SystemHandleEntry*>(buffer.data() + sizeof(ULONG_PTR));
    int count = 0;
    for (ULONG i = 0; i < rows; ++i) {
        count += entries[i].ownerPid == GetCurrentProcessId();
    }
    return count;
}

// GetCursorFrameInfo only reads the icon table and creates nothing, unlike GetIconInfo, whose
// bitmaps would themselves be counted.
bool IsIconOrCursor(HANDLE handle) {
    static const auto frameInfo = ProcAddress<CursorFrameInfo>("user32.dll", "GetCursorFrameInfo");
    DWORD rate = 0, steps = 0;
    return frameInfo != nullptr &&
           frameInfo(static_cast<HCURSOR>(handle), 0, 0, &rate, &steps) != nullptr;
}

const char* GdiTypeName(DWORD type) {
    static const char* const kNames[] = {
        "?",      "pen",      "brush", "dc",     "metadc",    "palette",     "font",      "bitmap",
        "region", "metafile", "memdc", "extpen", "enhmetadc", "enhmetafile", "colorspace"};
    return type < sizeof kNames / sizeof kNames[0] ? kNames[type] : "?";
}

} // namespace

ResourceCounts CountResources() {
    ResourceCounts counts = {};
    for (ULONG_PTR slot = 1; slot <= kLastGdiHandle; ++slot) {
        counts.gdiObjects += GetObjectType(reinterpret_cast<HGDIOBJ>(slot)) != 0;
    }
    for (ULONG_PTR slot = kFirstUserHandle; slot <= kLastUserHandle; slot += 2) {
        const HANDLE handle = reinterpret_cast<HANDLE>(slot);
        // GWLP_WNDPROC is answered only for this process's windows, without a server call.
        if (GetWindowLongPtrA(static_cast<HWND>(handle), GWLP_WNDPROC) != 0) {
            ++counts.windows;
        } else if (IsMenu(static_cast<HMENU>(handle))) {
            ++counts.menus;
        } else if (IsIconOrCursor(handle)) {
            ++counts.icons;
        }
    }
    counts.kernelHandles = CountKernelHandles();
    counts.reportedGdi = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    counts.reportedUser = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
    GetProcessHandleCount(GetCurrentProcess(), &counts.reportedHandles);
    return counts;
}

void LoadFrameCursors() {
    for (const char* cursor :
         {IDC_ARROW, IDC_SIZENWSE, IDC_SIZENESW, IDC_SIZEWE, IDC_SIZENS, IDC_SIZEALL}) {
        LoadCursorA(nullptr, cursor);
    }
}

std::string Describe(const ResourceCounts& counts) {
    std::ostringstream text;
    text << "gdi " << counts.gdiObjects << ", windows " << counts.windows << ", menus "
         << counts.menus << ", icons " << counts.icons << ", kernel handles "
         << counts.kernelHandles << "; GetGuiResources gdi " << counts.reportedGdi << " user "
         << counts.reportedUser << ", GetProcessHandleCount " << counts.reportedHandles;
    return text.str();
}

std::string DescribeGdiObjects() {
    std::map<DWORD, int> byType;
    for (ULONG_PTR slot = 1; slot <= kLastGdiHandle; ++slot) {
        if (const DWORD type = GetObjectType(reinterpret_cast<HGDIOBJ>(slot))) {
            ++byType[type];
        }
    }
    std::ostringstream text;
    for (const auto& [type, count] : byType) {
        text << (text.tellp() > 0 ? ", " : "") << GdiTypeName(type) << " " << count;
    }
    return text.str();
}

bool SameCounts(const ResourceCounts& a, const ResourceCounts& b) {
    return a.gdiObjects == b.gdiObjects && a.windows == b.windows && a.menus == b.menus &&
           a.icons == b.icons && a.kernelHandles == b.kernelHandles &&
           a.reportedGdi == b.reportedGdi && a.reportedUser == b.reportedUser &&
           a.reportedHandles == b.reportedHandles;
}
