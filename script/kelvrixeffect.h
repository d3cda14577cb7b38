// The translated diagnostic effect: its identity, sliders and literals, its
// variables, and its overrides of the runtime's sections.
#pragma once

#include "runtime/kelvrix.h"
#include "platform/wallclock.h"

// One rate test: counts its section's calls per second, once in its
// counter slider and once here.
// The section's own thread writes it, the editor's paint reads it.
struct RateTest {
    Relaxed<double> internalCount;
    Relaxed<double> windowStart;
    Relaxed<double> externalResult;
    Relaxed<double> internalResult;
};

// The script's own variables, all doubles, all cleared by reset. Audio,
// parameter, state, control and editor threads share most of them, so all
// are read and written as relaxed atomics (the same instructions on x86).
struct CKelvrixEffectVariables {
    // Host facts: the host-side values as last asked, and the copies the
    // sections work with.
    Relaxed<double> sysSampleRate, hostSampleRate;
    Relaxed<double> sysChannels, hostChannels;
    Relaxed<double> sysBlockSize, hostBlockSize;
    Relaxed<double> sysTempo, hostTempo;
    Relaxed<double> sysTimeSigNumerator, hostTimeSigNumerator;
    Relaxed<double> sysTimeSigDenominator, hostTimeSigDenominator;

    Relaxed<double> sysPlayState;
    Relaxed<double> sysBeatPosition;
    Relaxed<double> sysLatencyRequest;
    Relaxed<double> latencyReported;
    Relaxed<double> sysDisplayRefreshFlag;
    Relaxed<double> displayRefreshTime;
    Relaxed<double> wallClockSeconds;
    Relaxed<double> effectVersion;
    Relaxed<double> serializeIndex;
    Relaxed<double> test60State;
    Relaxed<double> test60Count;
    Relaxed<double> test60LastSignal;

    RateTest test20, test30, test31, test40, test41, test50, test51;

    // Display.
    Relaxed<double> gfxRed, gfxGreen, gfxBlue, gfxAlpha;
    Relaxed<double> gfxWidth, gfxHeight;
    Relaxed<double> frameWidth, frameHeight;
    Relaxed<double> sysMouseCap, sysMouseX, sysMouseY;
    Relaxed<double> lineY;
};

class TKelvrixEffect : public TKelvrix, public CKelvrixEffectVariables {
public:
    enum : int32_t { kFirstLiteral = 10000, kLiteralCount = 52 };
    // A script colour: components 0 to 1.
    struct Colour {
        double red, green, blue, alpha;
    };
    // Which wall clock closes a rate test's windows.
    enum class RateClock { wholeSecond, precise };

    // Runs before any shell exists: the shell link stays null here.
    TKelvrixEffect();
    ~TKelvrixEffect() override = default;

    // effOpen: the runtime's reset, then every variable 0 and the literals
    // registered again.
    void reset() override;
    // Exchanges sliders 1 to 64 with file record 0.
    void doSerialize() override;

    // Resume and first restore (control thread): host facts and display
    // defaults.
    void doInit() override;
    // Whichever thread changes a parameter or restores state: test 20.
    void doSlider() override;
    // Audio thread, once per block: transport, tests 30 and 31.
    void doBlock() override;
    // Audio thread, once per frame: tests 40 and 41 and the sample-rate
    // test. Reads the two channels and writes none, so audio passes as is.
    void doSample() override;

    // Editor window thread, during a paint: draws the whole screen through
    // the drawing functions and counts the pass in tests 50 and 51. The
    // drawing area is 340 by 340 whatever the editor's size.
    void doGfx() override;

    // Display steps, with the script colour (gfxRed ... gfxAlpha) and the
    // pen (gfxX, gfxY). Text is split at line feeds: every line but the last
    // moves the pen down by fontHeight; the pen ends right of the text.
    // drawLiteral draws the string-table text of an id.
    void drawLiteral(double id);
    // "%.*f" text of the value with toInt(decimals) decimals (see
    // formatFixed), at most 255 characters.
    void drawNumber(double value, double decimals);
    // Starts the next text line 10 below the current one, at x 10.
    void newLine();
    // A line from the pen to (x, y), which becomes the pen.
    void lineTo(double x, double y);

    // Counts one call of a test's section in its counter slider and in the
    // test, and closes the window once the clock has moved on to a later
    // second or has been set back by more than 3 seconds. The display's
    // tests run it too, on the editor's thread.
    void updateRateTest(RateTest& test, int32_t counterSlider, RateClock clock);

    // The clocks of the rate tests and of the sample-rate test. Not owned;
    // never null. Replaceable so timed behaviour can be driven by hand.
    WallClock* wallClock = &systemWallClock();

private:
    enum class Target { oneOrTwo, blockRate, sampleRate, aboveZero };

    void setColour(const Colour& colour);
    void drawText(const char* text);
    // A test heading: 20 below the line before it, in light blue.
    void startBlock();
    bool onTarget(double result, Target target) const;
    // "ext " and " int " with the two results, each green on target and red
    // off it; the test's four literals follow its heading's id.
    void drawResults(const RateTest& test, int32_t headingId, Target target);
    void drawSampleRateTest();

    // Script-side copies of the host facts, at the start of the slider,
    // block and sample sections.
    void copyHostFacts();
    // Calls f with the clocks in use: the platform's by their own type, so
    // per-frame reads make no indirect call, or the replacement.
    template <typename F>
    void withClock(F&& f);
    template <typename Clock>
    void updateRateTest(Clock& c, RateTest& test, int32_t counterSlider, RateClock clock);
    void closeWindow(RateTest& test, Relaxed<double>& counter, double start);
    void runSampleRateTest();

    // One line of a text with line feeds, terminated for the drawing
    // functions. Kept between passes so drawing allocates only when a line
    // is longer than any before.
    std::string pieceText;
};
