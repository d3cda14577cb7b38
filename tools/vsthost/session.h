// A host session: the test host drives a plug-in the way a host plays a
// song, optionally misbehaving the way some hosts do, and reports each
// second what it did and what the plug-in's counter parameters show.
#pragma once

#include <cstdio>
#include <string>

#include "host.h"
#include "options.h"
#include "screen.h"
#include "sessioncheck.h"

namespace vsthost {

// The editor side of a session. Every call comes from the session's main
// thread, which plays the host's GUI thread while another thread plays its
// audio thread.
class SessionEditor {
public:
    virtual ~SessionEditor() = default;
    // effEditOpen into a top-level window of the host's; false with a
    // reason when no editor can be shown.
    virtual bool open(Host& host, std::string* error) = 0;
    // One effEditIdle, then the window's pending messages.
    virtual void idle(Host& host) = 0;
    // What the editor's window shows now.
    virtual bool capture(Capture& out, std::string* error) = 0;
    // A capture as a PNG file.
    virtual bool savePng(const Capture& shown, const std::string& path, std::string* error) = 0;
    // effEditClose; the window is gone afterwards.
    virtual void close(Host& host) = 0;
};

// Runs a session on an instantiated plug-in (before effOpen) and closes it
// at the end. Without an editor (null) the session runs headless: no
// effEditIdle, so tests 50 and 51 stay unmeasured. hostFolder locates the
// shipped test samples when the options name no folder. Answers the exit
// status: 0, or 1 when the plug-in could not be played, changed the audio,
// or (with --check) showed other than the behaviour should make it show,
// in its counters or, with an editor open, on the screen captured at the
// end; kNotJudged when it did so after the host fell behind real time.
// The exit status of a --check session that could not keep real time.
constexpr int kNotJudged = 77;

int runSession(Host& host, const SessionOptions& options, SessionEditor* editor,
               const std::string& hostFolder, FILE* out);

}  // namespace vsthost
