#include "kelvrixeffect.h"

#include <cmath>
#include <cstring>

#include "shell/vestclient.h"
#include "shell/vestdrawing.h"

namespace {

constexpr const char* kTitle = "HALVORIK - Velmarch - (20200828)";
constexpr const char* kVendor = "HALVORIK";
constexpr double kEffectVersion = 20200828.0;
constexpr double kRedrawsPerSecond = 30.0;
// Frames louder than this (strictly) belong to the test signal of test 60.
constexpr double kTestSignalThreshold = 0.001;

// The display draws on an area of this size whatever the editor's.
constexpr double kDrawingSize = 340.0;
constexpr int32_t kSmoothingOn = 3;
constexpr int32_t kAlignLeft = 0;

// Literal ids of the display (the test rows take theirs from a table).
enum : int32_t {
    kFaceLiteral = 10000,
    kMouseTrackLiteral = 10001,
    kMouseYLiteral = 10002,
    kMouseInputLiteral = 10003,
    kTest60HeadingLiteral = 10039,
    kReadyLiteral = 10040,
    kReadyRateLiteral = 10041,
    kReadyHzLiteral = 10042,
    kRunningLiteral = 10043,
    kCountLiteral = 10044,
    kOfTenLiteral = 10045,
    kRunningRateLiteral = 10046,
    kRunningHzLiteral = 10047,
    kFooterLiteral = 10048,
    kVersionLiteral = 10049,
    kFrameWidthLiteral = 10050,
    kFrameHeightLiteral = 10051,
};

// Each slider counts the rate test of the same number.
constexpr int32_t kSliderNumbers[] = {20, 30, 31, 40, 41, 50, 51};

// The display's texts, one per place of use, from id 10000 on.
constexpr const char* kLiterals[TKelvrixEffect::kLiteralCount] = {
    "Courier New",
    "mouse track: x",
    " y",
    "mouse input: click ",
    "test20: target value 1 or 2",
    "ext ", "ext ", " int ", " int ",
    "test30: target value ",
    "ext ", "ext ", " int ", " int ",
    "test31: target value ",
    "ext ", "ext ", " int ", " int ",
    "test40: target value ",
    "ext ", "ext ", " int ", " int ",
    "test41: target value ",
    "ext ", "ext ", " int ", " int ",
    "test50: target value above zero",
    "ext ", "ext ", " int ", " int ",
    "test51: target value above zero",
    "ext ", "ext ", " int ", " int ",
    "test60: target value variable",
    "ready for test - play test-sample",
    "calculated sample-rate ",
    " Hz",
    "running test - ",
    "current count ",
    " of 10",
    "calculated sample-rate ",
    " Hz",
    "HALVORIK Test Plugin // ",
    "v",
    "FrameBuffer x",
    " y",
};

}  // namespace

TKelvrixEffect::TKelvrixEffect() : CKelvrixEffectVariables() {
    effectName = kTitle;
    productString = kTitle;
    programName = kTitle;
    vendorString = kVendor;
    vendorVersion = 1000;
    uniqueID = 6248;
    channelCount = 2;
    for (int32_t number : kSliderNumbers)
        addSlider(number, nullptr, 0.0, 0.0, 100.0, 0.001, "", "", "", std::to_string(number));
}

void TKelvrixEffect::reset() {
    TKelvrix::reset();
    static_cast<CKelvrixEffectVariables&>(*this) = CKelvrixEffectVariables();
    for (int32_t i = 0; i < kLiteralCount; ++i) registerLiteral(kFirstLiteral + i, kLiterals[i]);
}

void TKelvrixEffect::doSerialize() {
    serializeIndex = 1;
    for (int32_t round = 0; round < 1000000; ++round) {
        fileVar(files[0], sliderValues[toInt(serializeIndex) & 127]);
        serializeIndex = sanitize(serializeIndex + 1);
        if (!(serializeIndex <= 64)) break;
    }
}

// Runs once per sample frame. Every write of a host-side value goes through
// sanitize and reset sets them to 0, so they are finite already and copy
// as they are.
void TKelvrixEffect::copyHostFacts() {
    sysSampleRate = hostSampleRate;
    sysChannels = hostChannels;
    sysBlockSize = hostBlockSize;
    sysTempo = hostTempo;
    sysTimeSigNumerator = hostTimeSigNumerator;
    sysTimeSigDenominator = hostTimeSigDenominator;
}

template <typename F>
void TKelvrixEffect::withClock(F&& f) {
    if (wallClock == &systemWallClock())
        f(systemWallClock());
    else
        f(*wallClock);
}

void TKelvrixEffect::doInit() {
    gfxRed = 0.0;
    gfxGreen = 0.0;
    gfxBlue = 0.0;
    gfxAlpha = 0.0;
    frameRate = kRedrawsPerSecond;
    hostSampleRate = sanitize(static_cast<double>(VeSTGetSampleRate(shell)));
    hostChannels = sanitize(VeSTGetNumInputs(shell));
    hostBlockSize = sanitize(VeSTGetBlockSize(shell));
    hostTempo = sanitize(VeSTGetTempo(shell));
    // The time signature is only asked per block; its copies take the
    // values last asked.
    copyHostFacts();
    effectVersion = kEffectVersion;
}

void TKelvrixEffect::doSlider() {
    copyHostFacts();
    updateRateTest(test20, 20, RateClock::wholeSecond);
}

void TKelvrixEffect::doBlock() {
    // This effect never sets the refresh flag or a latency request, so
    // neither call reaches the host; the checks still run every block so a
    // value set there is acted on within a quarter second.
    if (wallClock->preciseSeconds() - displayRefreshTime > 0.25) {
        if (!equals(sysDisplayRefreshFlag, 0.0)) {
            sysDisplayRefreshFlag = 0.0;
            VeSTUpdateDisplay(shell);
        }
        displayRefreshTime = sanitize(wallClock->preciseSeconds());
    }
    if (!equals(sysLatencyRequest, latencyReported)) {
        latencyReported = sanitize(sysLatencyRequest);
        VeSTSetInitialDelay(shell, toInt(sysLatencyRequest));
    }

    // Without time information the call writes nothing: the last values the
    // host gave stand.
    double tempo = hostTempo;
    double numerator = hostTimeSigNumerator;
    double denominator = hostTimeSigDenominator;
    VeSTGetTimeSignature(shell, &tempo, &numerator, &denominator);
    hostTempo = sanitize(tempo);
    hostTimeSigNumerator = sanitize(numerator);
    hostTimeSigDenominator = sanitize(denominator);
    double playing = VeSTIsPlaying(shell) ? 1.0 : 0.0;
    double recording = VeSTIsRecording(shell) ? 4.0 : 0.0;
    sysPlayState = sanitize(playing + recording);
    sysBeatPosition = sanitize(VeSTGetPpqPos(shell));

    copyHostFacts();
    withClock([this](auto& c) {
        updateRateTest(c, test30, 30, RateClock::wholeSecond);
        updateRateTest(c, test31, 31, RateClock::precise);
    });
    // The block's own second: the sample-rate test measures its silences in
    // whole blocks' seconds.
    wallClockSeconds = sanitize(wallClock->wholeSeconds());
}

void TKelvrixEffect::doSample() {
    copyHostFacts();
    withClock([this](auto& c) {
        updateRateTest(c, test40, 40, RateClock::wholeSecond);
        updateRateTest(c, test41, 41, RateClock::precise);
    });
    runSampleRateTest();
}

void TKelvrixEffect::runSampleRateTest() {
    // Signed: a frame loud only in the negative direction is not the signal.
    double x = max(samples[0], samples[1]);
    if (equals(test60State, 0.0)) {
        if (!(x > kTestSignalThreshold)) return;
        test60Count = 0.0;
        test60State = 1.0;
    }
    if (equals(test60State, 1.0)) {
        // The block section stores the second sanitized, and the count only
        // grows from 0 by one: both stay finite as they are.
        if (x > kTestSignalThreshold) {
            test60LastSignal = wallClockSeconds;
            test60Count += 1.0;
        }
        if (x < kTestSignalThreshold && wallClockSeconds - 4.0 > test60LastSignal)
            test60State = 0.0;
    }
}

void TKelvrixEffect::closeWindow(RateTest& test, Relaxed<double>& counter, double start) {
    test.externalResult = sanitize(counter);
    test.internalResult = sanitize(test.internalCount);
    counter = 0.0;
    test.internalCount = 0.0;
    test.windowStart = sanitize(start);
}

void TKelvrixEffect::updateRateTest(RateTest& test, int32_t counterSlider, RateClock clock) {
    withClock([&](auto& c) { updateRateTest(c, test, counterSlider, clock); });
}

template <typename Clock>
void TKelvrixEffect::updateRateTest(Clock& c, RateTest& test, int32_t counterSlider,
                                    RateClock clock) {
    // The host may set the counter slider to anything, and a restored state
    // stores it unmapped; the internal count only ever grows from 0 by one,
    // so it stays finite without sanitize.
    Relaxed<double>& counter = sliderValues[static_cast<size_t>(counterSlider) & (kSliderCount - 1)];
    counter = sanitize(counter + 1.0);
    test.internalCount += 1.0;
    // Every comparison and every assignment reads its clock anew: a section
    // that straddles a second boundary keeps the later reading.
    if (clock == RateClock::wholeSecond) {
        if (c.wholeSeconds() > test.windowStart) closeWindow(test, counter, c.wholeSeconds());
        if (test.windowStart > c.wholeSeconds() + 3.0) closeWindow(test, counter, c.wholeSeconds());
    } else {
        // The window starts at the precise moment but ends at the next whole
        // second.
        if (std::trunc(c.preciseSeconds()) > test.windowStart)
            closeWindow(test, counter, c.preciseSeconds());
        if (test.windowStart > c.preciseSeconds() + 3.0)
            closeWindow(test, counter, c.preciseSeconds());
    }
}

namespace {

using Colour = TKelvrixEffect::Colour;
constexpr Colour kLightBlue{0.0, 0.75, 1.0, 1.0};
constexpr Colour kGreen{0.0, 1.0, 0.0, 1.0};
constexpr Colour kRed{1.0, 0.0, 0.0, 1.0};
constexpr Colour kYellow{1.0, 1.0, 0.0, 1.0};
constexpr Colour kFooterBlue{0.0, 0.0, 0.95, 0.95};
constexpr Colour kBorderBlue{0.0, 0.0, 1.0, 0.5};

// A script colour component (0 to 1) as the byte the drawing functions take.
int32_t colourByte(double component) {
    int32_t byte = toInt(component * 255.0);
    return byte < 0 ? 0 : byte > 255 ? 255 : byte;
}

}  // namespace

void TKelvrixEffect::setColour(const Colour& colour) {
    gfxRed = colour.red;
    gfxGreen = colour.green;
    gfxBlue = colour.blue;
    gfxAlpha = colour.alpha;
}

void TKelvrixEffect::drawText(const char* text) {
    VeSTSetTextColour(shell, colourByte(gfxRed), colourByte(gfxGreen), colourByte(gfxBlue),
                      colourByte(gfxAlpha));
    VeSTSetSmoothing(shell, kSmoothingOn);
    const char* piece = text;
    for (;;) {
        const char* feed = std::strchr(piece, '\n');
        const char* line = piece;
        if (feed) {
            pieceText.assign(piece, static_cast<size_t>(feed - piece));
            line = pieceText.c_str();
        }
        double width = VeSTMeasureText(shell, line);
        VeSTDrawTextInRect(shell, line, gfxX, gfxY, gfxX + width, gfxY + fontHeight + 2.0, 0,
                           kAlignLeft);
        if (!feed) {
            gfxX = sanitize(gfxX + width);
            return;
        }
        gfxY = sanitize(gfxY + fontHeight);
        piece = feed + 1;
    }
}

void TKelvrixEffect::drawLiteral(double id) { drawText(stringText(toInt(id)).c_str()); }

void TKelvrixEffect::drawNumber(double value, double decimals) {
    char text[256];
    formatFixed(value, toInt(decimals), text, sizeof text);
    drawText(text);
}

void TKelvrixEffect::newLine() {
    gfxX = 10.0;
    lineY = sanitize(lineY + 10.0);
    gfxY = lineY;
}

void TKelvrixEffect::startBlock() {
    lineY = sanitize(lineY + 10.0);
    newLine();
    setColour(kLightBlue);
}

void TKelvrixEffect::lineTo(double x, double y) {
    VeSTSetPenColour(shell, colourByte(gfxRed), colourByte(gfxGreen), colourByte(gfxBlue),
                     colourByte(gfxAlpha));
    VeSTSetSmoothing(shell, kSmoothingOn);
    VeSTMovePenTo(shell, gfxX, gfxY);
    gfxX = sanitize(x);
    gfxY = sanitize(y);
    VeSTDrawLineTo(shell, x, y);
}

// The targets are read anew for every test: the audio thread may change the
// host facts during a pass.
bool TKelvrixEffect::onTarget(double result, Target target) const {
    switch (target) {
        case Target::oneOrTwo:
            return equals(result, 1.0) || equals(result, 2.0);
        case Target::blockRate:
            return equals(result, sysSampleRate / sysBlockSize);
        case Target::sampleRate:
            return equals(result, sysSampleRate);
        case Target::aboveZero:
            return result > 0.0;
    }
    return false;
}

void TKelvrixEffect::drawResults(const RateTest& test, int32_t headingId, Target target) {
    bool external = onTarget(test.externalResult, target);
    setColour(external ? kGreen : kRed);
    drawLiteral(headingId + (external ? 1 : 2));
    drawNumber(test.externalResult, 2.0);
    bool internal = onTarget(test.internalResult, target);
    setColour(internal ? kGreen : kRed);
    drawLiteral(headingId + (internal ? 3 : 4));
    drawNumber(test.internalResult, 2.0);
}

void TKelvrixEffect::drawSampleRateTest() {
    startBlock();
    drawLiteral(kTest60HeadingLiteral);
    newLine();
    bool running = equals(test60State, 1.0);
    if (running) {
        setColour(kYellow);
        drawLiteral(kRunningLiteral);
        drawLiteral(kCountLiteral);
        drawNumber(test60Count, 0.0);
        drawLiteral(kOfTenLiteral);
    } else {
        setColour(kGreen);
        drawLiteral(kReadyLiteral);
    }
    newLine();
    setColour(kLightBlue);
    drawLiteral(running ? kRunningRateLiteral : kReadyRateLiteral);
    drawNumber(sysSampleRate * 0.1 * test60Count, 0.0);
    drawLiteral(running ? kRunningHzLiteral : kReadyHzLiteral);
}

void TKelvrixEffect::doGfx() {
    sysMouseCap = mouseCap;
    sysMouseX = mouseX;
    sysMouseY = mouseY;
    gfxBlue = gfxGreen = gfxRed = gfxY = gfxX = 0.0;
    gfxAlpha = 1.0;
    setFont(0, kFaceLiteral, 0.85 * 13.0, 0);
    gfxWidth = kDrawingSize;
    gfxHeight = kDrawingSize;
    frameWidth = gfxWidth;
    frameHeight = gfxHeight;
    updateRateTest(test50, 50, RateClock::wholeSecond);
    updateRateTest(test51, 51, RateClock::precise);

    lineY = 20.0;
    lineY = sanitize(lineY + 10.0);
    newLine();
    setColour(kLightBlue);
    drawLiteral(kMouseTrackLiteral);
    drawNumber(sysMouseX, 2.0);
    drawLiteral(kMouseYLiteral);
    drawNumber(sysMouseY, 2.0);
    newLine();
    drawLiteral(kMouseInputLiteral);
    drawNumber(sysMouseCap, 2.0);

    struct Row {
        RateTest CKelvrixEffectVariables::*test;
        int32_t headingId;
        Target target;
        bool showsTarget;
    };
    static const Row kRows[] = {
        {&CKelvrixEffectVariables::test20, 10004, Target::oneOrTwo, false},
        {&CKelvrixEffectVariables::test30, 10009, Target::blockRate, true},
        {&CKelvrixEffectVariables::test31, 10014, Target::blockRate, true},
        {&CKelvrixEffectVariables::test40, 10019, Target::sampleRate, true},
        {&CKelvrixEffectVariables::test41, 10024, Target::sampleRate, true},
        {&CKelvrixEffectVariables::test50, 10029, Target::aboveZero, false},
        {&CKelvrixEffectVariables::test51, 10034, Target::aboveZero, false},
    };
    for (const Row& row : kRows) {
        startBlock();
        drawLiteral(row.headingId);
        // Not stored, so an infinite target (block size 0) is drawn as such.
        if (row.showsTarget)
            drawNumber(row.target == Target::blockRate ? sysSampleRate / sysBlockSize
                                                       : sysSampleRate.load(),
                       2.0);
        newLine();
        drawResults(this->*row.test, row.headingId, row.target);
    }
    drawSampleRateTest();

    gfxX = 10.0;
    gfxY = 10.0;
    setColour(kFooterBlue);
    drawLiteral(kFooterLiteral);
    drawLiteral(kVersionLiteral);
    drawNumber(effectVersion, 0.0);

    gfxX = 10.0;
    gfxY = 20.0;
    setColour(kLightBlue);
    drawLiteral(kFrameWidthLiteral);
    drawNumber(gfxWidth, 2.0);
    drawLiteral(kFrameHeightLiteral);
    drawNumber(gfxHeight, 2.0);

    gfxX = 0.0;
    gfxY = 0.0;
    setColour(kBorderBlue);
    lineTo(frameWidth - 1.0, 0.0);
    lineTo(frameWidth - 1.0, frameHeight - 1.0);
    lineTo(0.0, frameHeight - 1.0);
    lineTo(0.0, 0.0);
}
