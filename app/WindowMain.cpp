// obst-growth: the growth experiment in its window.

#include "Application.h"
#include "Unit1.h"

#include <QIcon>

int main(int argc, char* argv[])
{
    obst::TApplication application(argc, argv);
    application.setWindowIcon(QIcon(QStringLiteral(":/icons/MAINICON.xpm")));
    application.CreateForm(obst::Form1);
    return application.Run();
}
