// The window of the examples program: the examples window over the one example named on the command
// line, living on main's stack.
#pragma once

#include "Libs/ProjectExamples/Utility/ExamplesBrowser.h"

class ExamplesBrowserUtility : public vd::window::ExamplesBrowser {
public:
    ExamplesBrowserUtility();

private:
    // Path fields of a loaded metadata file are complete already.
    QString appDirPath() override;
    // Closes without deleting: main owns the window.
    void done(int result) override;
};
