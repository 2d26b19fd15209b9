#pragma once
// The program's single instances, created at start in this order and living until it ends
// (see Program). Forms reach one another through them.

class TfMenuMorlidex;
class TdmCon;
class TfrmLogin;

extern TfMenuMorlidex *fMenuMorlidex;
extern TdmCon *dmCon;
extern TfrmLogin *frmLogin;
