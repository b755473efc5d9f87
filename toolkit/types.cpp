#include "toolkit/types.h"

HCURSOR ToSystemCursor(TCursor cursor) {
    LPCSTR id = IDC_ARROW;
    switch (cursor) {
    case crCross: id = IDC_CROSS; break;
    case crSizeWE: id = IDC_SIZEWE; break;
    case crHelp: id = IDC_HELP; break;
    case crHandPoint: id = IDC_HAND; break;
    default: break;
    }
    return LoadCursorA(nullptr, id);
}
