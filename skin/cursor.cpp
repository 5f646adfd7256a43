/*
 * Turns the cursor name given by a skin into a system cursor shape by comparing it with a table,
 * row by row.
 */
#include "skin/cursor.h"

#include <array>
#include <utility>

namespace skinner {

namespace {

// The count must match the rows: a larger one would add entries with a null name, which the
// comparison would then read.
constexpr std::array<std::pair<const wchar_t*, CursorId>, 12> kCursors{{
    {L"ARROW", CursorId::Arrow},
    {L"HAND", CursorId::Hand},
    {L"IBEAM", CursorId::IBeam},
    {L"SIZENESW", CursorId::SizeNESW},
    {L"SIZENS", CursorId::SizeNS},
    {L"SIZENWSE", CursorId::SizeNWSE},
    {L"SIZEWE", CursorId::SizeWE},
    {L"WAIT", CursorId::Wait},
    {L"SIZEALL", CursorId::SizeAll},
    {L"NO", CursorId::No},
    {L"HELP", CursorId::Help},
    {L"APPSTARTING", CursorId::AppStarting},
}};

}  // namespace

CursorId cursor_from_name(const std::wstring& name) {
    for (const auto& [text, id] : kCursors) {
        if (name == text)
            return id;
    }
    return CursorId::None;
}

}  // namespace skinner
