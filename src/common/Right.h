#pragma once

// TFrmRight: the rights window. An administrator gives employees roles and
// grants each role, per operation (a module of the client), the rights add,
// modify, delete and export. The result is read per logged-in user by the
// rights manager.
//
// operation_right of t_role_operation is a bit set: 2 add, 4 modify, 8
// delete, 16 export; 1 and 32 (print) are set whenever any of them is, so a
// row holds 0 or 33 to 63.
//
// Roles are added and edited through the client's main window (CMM_OPENEDITOR
// with an editing record); deleting a role arrives from the roles grid as
// CMM_DELETEROW. The super administrator is never listed. The window frees
// itself when it closes.

#include "messages/MessageWindow.h"

#include <QDialog>
#include <QHash>
#include <QString>

class QStatusBar;
class QTreeWidgetItem;
class TClientDataSet;
class TKButton;
class TKGrid;
class TKPanel;
class TKTable;
class TKTreeView;

inline constexpr char RightNoEmployeeText[] = "请先单击选中需要被操作的用户姓名";
inline constexpr char RightNoRoleText[] = "未选中角色";
// The super administrator repairs everything: the roles it holds keep their
// rights.
inline constexpr char RightSuperRoleText[] = "超级管理员拥有该角色，不允许取消其权限";
inline constexpr char RightDeleteQuestion[] = "您确定要删除选中的记录吗？";
// Provider of the window's own statements.
inline constexpr char RightManagerProvider[] = "dspRightManager";

// The captions of the four right check columns and their bits, in order.
inline constexpr int RightColumnCount = 4;
extern const char *const RightCaptions[RightColumnCount];
extern const int RightBits[RightColumnCount];

// The stored value of a set of granted rights: 0 for none, otherwise 1 + 32
// plus the bits of the granted rights.
int OperationRightOf(const bool granted[RightColumnCount]);

class TFrmRight : public TMessageWindow<QDialog> {
    Q_OBJECT
    Q_PROPERTY(QString UserId READ UserId)
    Q_PROPERTY(QString EmployeeId READ EmployeeId)

public:
    // Without load the window reads no rows from the server (pictures).
    explicit TFrmRight(QWidget *owner = nullptr, bool load = true);
    ~TFrmRight() override;

    TKTreeView *TvEmployees = nullptr;
    QWidget *pnlClient = nullptr;
    TKPanel *PnlRoles = nullptr;
    TKGrid *GrdRights = nullptr;
    TKButton *BtnAdd = nullptr;
    TKGrid *GrdRoles = nullptr;
    TKTable *TbRoles = nullptr;
    TKTable *TbRights = nullptr;
    TKTable *TbUserRole = nullptr;
    TKTable *TbRoleRight = nullptr;
    TClientDataSet *DsMain = nullptr;
    QStatusBar *SbState = nullptr;

    // The id written as creator and modifier: the logged-in user's, the super
    // administrator's when nobody is logged in.
    const QString &UserId() const { return FUserId; }
    // The employee whose roles the role checks show; empty before one is
    // selected.
    const QString &EmployeeId() const { return FEmployeeId; }
    const QString &DirProfiles() const { return FDirProfiles; }

    // The statements the window runs, as sent.
    static QString MissingLinksStatement(const QString &userId, const QString &employeeId);
    static QString MissingRightsStatement(const QString &userId, const QString &roleId);

public slots:
    // Selects an employee node: shows its roles; a department is refused.
    void SelectNode(QTreeWidgetItem *node);
    // Shows the rights of the role in a roles-grid row.
    void SelectRole(int row);
    // "新增": a new role through the main window's editor.
    void BtnAddClick();
    // Edits the role of the roles grid's current row.
    void EditRole();
    // Asks and deletes the role of a roles-grid row.
    void DeleteRole(int row);

protected:
    bool WndProc(TMessage &message) override;

private:
    void LoadTables(bool open);
    void BuildEmployeeTree();
    void ShowUserRoles();
    void ShowRoleRights();
    void RolesCheckChange(int col, int row, bool checked, bool &canChange);
    void RightsCheckChange(int col, int row, bool checked, bool &canChange);
    // The primary key of the role in a roles-grid row; empty for none.
    QString RoleIdAt(int row) const;
    QString OperationIdAt(int row) const;
    // Opens the role's editor in the main window; true when it was saved.
    // Whether the super administrator holds the role (an enabled link).
    bool SuperAdministratorHolds(const QString &roleId);
    bool OpenRoleEditor(const QString &roleId, quint32 operation);
    void Execute(const QString &statement);

    QString FDirProfiles;
    QString FUserId;
    QString FEmployeeId;
    QTreeWidgetItem *FEmployeeNode = nullptr;
};

// Shows a new rights window modally; its modal result.
int ShowRightWindow();
