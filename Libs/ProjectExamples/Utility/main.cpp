// The examples program: shows the example whose metadata file is named on the command line.
#include <QApplication>

#include "Libs/ProjectExamples/Utility/ExamplesBrowserUtility.h"

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    ExamplesBrowserUtility::installQtTranslations();
    ExamplesBrowserUtility::installProgramIcon();
    ExamplesBrowserUtility window;
    window.show();
    return application.exec();
}
