#pragma once
// What the main window's logic asks of the window itself: the pages it
// makes, its hint window and file chooser, the chart window and the meter
// settings dialog. The window sets them; tests set their own. Each unset
// call does nothing (a cancelled dialog, no page, no file).

#include <functional>
#include <string>

#include "Frame_host.h"

class TMeterNode;
class TProfileElement;

struct TWindowCalls {
    // Gives a node a page when it can (the window's pages).
    std::function<void(TMeterNode* node)> AssignPage;
    // The hint window at the mouse cursor; an empty text hides it.
    std::function<void(const std::string& text)> ShowHint;
    // A file dialog in the program folder; the chosen path, empty when cancelled.
    std::function<std::string(TFileKind kind, const std::string& title)> FileChooser;
    // The chart window of a frame node, shown modally: titled with its
    // page's caption, loaded from the node's meter and frame when load is
    // true (false: the node's frame is being read; the reload at the end of
    // that read fills it).
    std::function<void(TMeterNode* node, const std::string& title, bool load)> ChartWindow;
    // Fills the open chart window again from its node (the read of its frame ended).
    std::function<void(TMeterNode* node)> ChartReload;
    // The meter settings dialog: fills the profile on OK and returns 1, or 3
    // when the frame tree was edited (the frame list is then rebuilt); 0
    // when cancelled.
    std::function<int(TProfileElement& profile)> MeterSettingsDialog;
};
