// The root base of the native frame: it reads the three settings files when the frame is made and
// writes them back when the frame goes away.
#pragma once

class vdShell_5s {
public:
    // Reads CalcSettings.json, PathSettings.json and VisualSettings.json, in this order.
    vdShell_5s();
    // Writes the three files in the same order; nothing escapes from here.
    virtual ~vdShell_5s();
    vdShell_5s(const vdShell_5s&) = delete;
    vdShell_5s& operator=(const vdShell_5s&) = delete;
};
