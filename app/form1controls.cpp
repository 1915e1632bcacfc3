// SPDX-License-Identifier: GPL-3.0-or-later
// The controls of Form1, gathered once.
#include "app/form1controls.h"

#include "ui_form1.h"

namespace movaldo::app {

// Copies widget pointers out of the generated form into plain structs, so that their users need
// not include ui_form1.h. form1Controls() fills the full set, and panel() picks from it the servo
// controls and Combo1 for the manual panel. Only pointers are copied: the structs own no widget
// and must not be used once the form's widgets are gone.
panel::PanelControls Form1Controls::panel() const
{
    panel::PanelControls controls;
    controls.Check1 = Check1;
    controls.HScroll1 = HScroll1;
    // Copied one by one, each ClickableLabel pointer may convert to a base class pointer, which
    // assigning the whole array would not allow.
    for (int i = 0; i < panel::kServos; ++i)
        controls.Label6[i] = Label6[i];
    controls.Combo1 = Combo1;
    return controls;
}

Form1Controls form1Controls(Ui::Form1& ui)
{
    // The entries must follow the order in which Form1Controls declares its members. A control
    // left out stays null, and the place in an array is the control's index: ui.Label6_3 has to be
    // Label6[3].
    return {
        .Command1 = ui.Command1,
        .Command2 = ui.Command2,
        .Command3 = ui.Command3,
        .Command4 = ui.Command4,
        .Command5 = ui.Command5,
        .Command6 = ui.Command6,
        .Command7 = ui.Command7,
        .Command8 = ui.Command8,
        .Command9 = ui.Command9,
        .Command10 = ui.Command10,
        .Command11 = ui.Command11,
        .Command12 = ui.Command12,
        .Command13 = ui.Command13,
        .Command14 = ui.Command14,
        .Option1 = {ui.Option1_0, ui.Option1_1, ui.Option1_2, ui.Option1_3},
        .Label1 = ui.Label1,
        .Label10 = ui.Label10,
        .Label3 = {ui.Label3_0, ui.Label3_1, ui.Label3_2},
        .Label4 = {ui.Label4_0, ui.Label4_1, ui.Label4_2, ui.Label4_3, ui.Label4_4, ui.Label4_5,
                   ui.Label4_6, ui.Label4_7},
        .Label5 = ui.Label5,
        .Label9 = ui.Label9,
        .LMess = ui.LMess,
        .LPort = ui.LPort,
        .Combo1 = ui.Combo1,
        .Combo2 = ui.Combo2,
        .Check1 = {ui.Check1_0, ui.Check1_1, ui.Check1_2, ui.Check1_3, ui.Check1_4, ui.Check1_5,
                   ui.Check1_6, ui.Check1_7},
        .HScroll1 = {ui.HScroll1_0, ui.HScroll1_1, ui.HScroll1_2, ui.HScroll1_3, ui.HScroll1_4,
                     ui.HScroll1_5, ui.HScroll1_6, ui.HScroll1_7},
        .Label6 = {ui.Label6_0, ui.Label6_1, ui.Label6_2, ui.Label6_3, ui.Label6_4, ui.Label6_5,
                   ui.Label6_6, ui.Label6_7},
        .Label8 = {ui.Label8_0, ui.Label8_1, ui.Label8_2, ui.Label8_3, ui.Label8_4, ui.Label8_5},
        .Text1 = ui.Text1,
        .Text2 = ui.Text2,
        .Text3 = ui.Text3,
        .Text4 = ui.Text4,
        .Check2 = ui.Check2,
        .Check3 = ui.Check3,
    };
}

} // namespace movaldo::app
