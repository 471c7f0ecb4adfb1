// The window of the examples program: the examples window over the one example named on the command
// line, living on main's stack.
#pragma once

#include "Libs/ProjectExamples/Utility/ExamplesBrowser.h"
#include "Libs/ProjectExamples/Utility/ExamplesLibrary.h"

class ExamplesBrowserUtility : public vd::window::ExamplesBrowser {
public:
    ExamplesBrowserUtility();
    // Over a given library and argument list (program name first), as the program's own is loaded.
    ExamplesBrowserUtility(GeneratedExamples::ExamplesLibrary& library, const QStringList& arguments);

    // Qt's own texts (dialog buttons, the folder chooser) in the program's language, Russian, installed
    // once on the running application; false when the catalogue is missing.
    static bool installQtTranslations();
    // The program's icon on the running application, which its window and example items then show (the
    // examples window takes the window's icon when it is made); false when the picture is missing.
    static bool installProgramIcon();

private:
    // Path fields of a loaded metadata file are complete already.
    QString appDirPath() override;
    // Closes without deleting: main owns the window.
    void done(int result) override;
};
