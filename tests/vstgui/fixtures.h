// Shared helpers of the toolkit tests, on every platform: readable values
// and a fixture that keeps the drawing back end entered like an open frame
// does.
#pragma once

#include <gtest/gtest.h>

#include <ostream>

#include "vstgui/cbitmap.h"
#include "vstgui/cdrawcontext.h"

namespace VSTGUI {
// Readable failure messages.
inline void PrintTo(const CRectangle& r, std::ostream* os) {
    *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}
inline void PrintTo(const CPosition& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }
inline void PrintTo(const CRgbaColour& c, std::ostream* os) {
    *os << "rgba(" << int(c.red) << ", " << int(c.green) << ", " << int(c.blue) << ", "
        << int(c.alpha) << ")";
}
}  // namespace VSTGUI

namespace toolkit_test {

using namespace VSTGUI;

class GdiplusSession : public ::testing::Test {
protected:
    void SetUp() override { enterGdiplus(); }
    void TearDown() override { leaveGdiplus(); }
};

}  // namespace toolkit_test
