#include "ui/form1.h"

namespace splitta::ui {

// Written with the convert and about commands.
void TForm1::Button1Click(components::TComponent* /*sender*/) {}

// Written with the convert and about commands.
void TForm1::Button2Click(components::TComponent* /*sender*/) {}

}  // namespace splitta::ui
