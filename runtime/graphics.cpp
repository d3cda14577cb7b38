#include "kelvrix.h"

#include "shell/vestdrawing.h"
#include "shell/vestimages.h"

CKelvrixFonts::CKelvrixFonts() : selectFont(&VeSTSetFont) {}

void CKelvrixFonts::setFont(int32_t slot, int32_t faceId, double size, int32_t flags) {
    // The line height follows the size asked for, before the floor below.
    fontHeight = sanitize(size / 0.85);
    CKelvrixFont& font = fonts[slot];
    font.face = stringText(faceId);
    font.size = sanitize(max(size, 1.0));
    font.flags = flags;
    int32_t pixels = toInt(font.size);
    // Any face is taken while a draw context exists, so the fallback is
    // asked for only when there is none; its answer changes nothing.
    if (!selectFont(shell, font.face.c_str(), pixels, flags))
        selectFont(shell, "verdana", pixels, flags);
}

// The fonts layer ends after this one, so images go before the fonts.
CKelvrixGraphics::~CKelvrixGraphics() {
    for (auto& image : images) VeSTBitmapFree(image.second);
}
