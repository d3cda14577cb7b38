// Draw targets for display passes without an editor, and the scope that
// makes one the shell's draw context as the editor's view does.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "shell/cvest.h"
#include "shell/vestdrawing.h"

namespace testing_runtime {

// One drawTextInBox call: the box edges given, with the colour and smoothing in force when it was
// made.
struct DrawnText {
    std::string text;
    double left, top, right, bottom;
    VeSTColour colour;
    int32_t smoothing;
    int32_t alignment;
};

// One drawLineTo call; from is where the pen stood before the call.
struct DrawnLine {
    double fromX, fromY, toX, toY;
    VeSTColour colour;
    int32_t smoothing;
};

// Records what a display pass draws: every call in order, and every text
// and line with where it went, in which colour and with which smoothing.
// Text is measured as a monospaced face would be: 7 pixels a character.
class RecordingTarget final : public VeSTDrawTarget {
public:
    // Used both by measureText and by the tests to work out each box's expected right edge.
    static constexpr double kCharWidth = 7.0;

    // Every override adds a short tag here, in call order, even those that record nothing else.
    std::vector<std::string> calls;
    std::vector<DrawnText> texts;
    std::vector<DrawnLine> lines;

    // The mode is kept and stamped on later texts and lines.
    void setSmoothing(int32_t mode) override {
        smoothing = mode;
        calls.push_back("smoothing " + std::to_string(mode));
    }
    // The colour is kept for later text boxes; setFillColour, by contrast, is only logged.
    void setTextColour(VeSTColour colour) override {
        textColour = colour;
        calls.push_back("text colour");
    }
    void setFillColour(VeSTColour) override { calls.push_back("fill colour"); }
    void setPenColour(VeSTColour colour) override {
        penColour = colour;
        calls.push_back("pen colour");
    }
    // The width is 7 pixels for each byte of the text, given by strlen.
    double measureText(const char* text) override {
        calls.push_back(std::string("measure ") + text);
        return kCharWidth * static_cast<double>(std::strlen(text));
    }
    int32_t fontSize() override { return 11; }
    void movePenTo(double x, double y) override {
        penX = x;
        penY = y;
        calls.push_back("move");
    }
    // The line runs from the current pen position, and the pen then moves to its end, so
    // successive calls form a chain.
    void drawLineTo(double x, double y) override {
        lines.push_back({penX, penY, x, y, penColour, smoothing});
        penX = x;
        penY = y;
        calls.push_back("line");
    }
    void drawArc(double, double, double, double, float, float, int32_t) override {
        calls.push_back("arc");
    }
    void drawRectangle(double, double, double, double, int32_t) override { calls.push_back("rect"); }
    void drawEllipse(double, double, double, double, int32_t) override { calls.push_back("ellipse"); }
    // Only drawTextInBox fills texts; drawTextAt and drawTextAligned are only logged in calls.
    void drawTextInBox(const char* text, double left, double top, double right, double bottom,
                       int32_t alignment) override {
        texts.push_back({text, left, top, right, bottom, textColour, smoothing, alignment});
        calls.push_back(std::string("box ") + text);
    }
    void drawTextAt(const char* text, double, double, bool) override {
        calls.push_back(std::string("at ") + text);
    }
    void drawTextAligned(const char* text, double, double, double, double, int32_t, bool) override {
        calls.push_back(std::string("aligned ") + text);
    }
    void drawPixel(double, double, VeSTColour) override { calls.push_back("pixel"); }
    // The same packed colour is returned for every position.
    VeSTColour readPixel(double, double) override { return VeSTPackColour(0, 0, 0, 255); }
    void setFont(const char* face, int32_t size, int32_t style) override {
        calls.push_back(std::string("font ") + face + " " + std::to_string(size) + " " +
                        std::to_string(style));
    }
    void drawImage(VeSTImage&, double, double, double, double, double, double, ImageMode,
                   uint8_t) override {
        calls.push_back("image");
    }

    // Only the three logs are cleared; the pen, colours and smoothing carry over into the next
    // pass.
    void clear() {
        calls.clear();
        texts.clear();
        lines.clear();
    }

private:
    VeSTColour textColour = 0;
    VeSTColour penColour = 0;
    // The value -1 marks that no setSmoothing call has been made yet.
    int32_t smoothing = -1;
    double penX = 0.0;
    double penY = 0.0;
};

// Draws nothing and allocates nothing, so heap counts see only the
// effect.
class SilentTarget final : public VeSTDrawTarget {
public:
    void setSmoothing(int32_t) override {}
    void setTextColour(VeSTColour) override {}
    void setFillColour(VeSTColour) override {}
    void setPenColour(VeSTColour) override {}
    // Every text measures 5 pixels, whatever its length.
    double measureText(const char*) override { return 5.0; }
    int32_t fontSize() override { return 11; }
    void movePenTo(double, double) override {}
    void drawLineTo(double, double) override {}
    void drawArc(double, double, double, double, float, float, int32_t) override {}
    void drawRectangle(double, double, double, double, int32_t) override {}
    void drawEllipse(double, double, double, double, int32_t) override {}
    void drawTextInBox(const char*, double, double, double, double, int32_t) override {}
    void drawTextAt(const char*, double, double, bool) override {}
    void drawTextAligned(const char*, double, double, double, double, int32_t, bool) override {}
    void drawPixel(double, double, VeSTColour) override {}
    VeSTColour readPixel(double, double) override { return 0; }
    void setFont(const char*, int32_t, int32_t) override {}
    void drawImage(VeSTImage&, double, double, double, double, double, double, ImageMode,
                   uint8_t) override {}
};

// Makes a target the shell's draw context for as long as it lives, as the
// editor's view does for one paint.
class Painting {
public:
    // While the scope lives, the shell draws into the given target.
    Painting(CVeST* shell, VeSTDrawTarget& target) : shell(shell) { shell->drawContext = &target; }
    // The context is set back to null, not to any context set earlier, so scopes should not be
    // nested.
    ~Painting() { shell->drawContext = nullptr; }
    // Copying is deleted so that only one scope ever clears the context.
    Painting(const Painting&) = delete;
    Painting& operator=(const Painting&) = delete;

private:
    CVeST* shell;
};

}  // namespace testing_runtime
