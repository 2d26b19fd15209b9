#pragma once
// The program's single instances, created at start in this order and living until it ends
// (see Program). Forms reach one another through them.

class TfMenuMorlidex;
class TdmCon;
class TfrmLogin;
class TfMorlidex_Fact;
class TfProcAnaf;
class TdmProcAnaf;
class TfDocEfact;

extern TfMenuMorlidex *fMenuMorlidex;
extern TdmCon *dmCon;
extern TfrmLogin *frmLogin;
extern TfMorlidex_Fact *fMorlidex_Fact;
extern TfProcAnaf *fProcAnaf;
extern TdmProcAnaf *dmProcAnaf;
extern TfDocEfact *fDocEfact;
