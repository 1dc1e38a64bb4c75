#pragma once

// TFrmEditorContainer: the generated data-entry dialog. It loads a mapping,
// generates one entry control per column the dialog shows, reads the record
// to edit and writes it back with an insert or update. The editor library
// shows it through its exports; the client program derives the tax-password
// dialog from it.

#include "CmEditing.h"
#include "messages/MessageWindow.h"

#include <QDialog>
#include <QString>
#include <memory>

class QAction;
class QMenu;
class TKButton;
class TKMenuButton;
class TKPanel;
class TKRecord;
class TMappingDesigner;

class TFrmEditorContainer : public TMessageWindow<QDialog> {
    Q_OBJECT
    Q_PROPERTY(QString Root READ Root WRITE SetRoot)
    Q_PROPERTY(uint Operation READ Operation WRITE SetOperation)
    Q_PROPERTY(bool PreviewMode READ PreviewMode WRITE SetPreviewMode)
    Q_PROPERTY(QString ForeignCaption READ ForeignCaption WRITE SetForeignCaption)
    Q_PROPERTY(QString NewId READ GetNewId)
    Q_PROPERTY(QString UserId READ UserId WRITE SetUserId)
    Q_PROPERTY(QString ForeignId READ ForeignId WRITE SetForeignId)
    Q_PROPERTY(QString DefaultPwd READ DefaultPwd WRITE SetDefaultPwd)

public:
    // The dialog for the caller's record; in preview nothing is read from or
    // written to the server. pRet, when given, is set to false now and to
    // true by a save that closes the dialog.
    TFrmEditorContainer(QWidget *owner, TEditingInfo *lpEditingInfo, bool bPreview,
                        bool *pRet = nullptr);
    ~TFrmEditorContainer() override;

    // Moves the control values into the record and inserts or updates it,
    // then writes the activity line; false when the record was refused.
    // Errors of the server reach the caller.
    virtual bool SaveRecord();
    // Empties every generated control, in column order.
    void ClearControls();

    QString Root() const { return FRoot; }
    void SetRoot(const QString &value) { FRoot = value; }
    uint Operation() const { return FOperation; }
    void SetOperation(uint value) { FOperation = value; }
    bool PreviewMode() const { return FPreviewMode; }
    void SetPreviewMode(bool value) { FPreviewMode = value; }
    QString ForeignCaption() const { return FForeignCaption; }
    void SetForeignCaption(const QString &value);
    QString GetNewId() const;
    QString UserId() const { return FUserId; }
    void SetUserId(const QString &value) { FUserId = value; }
    QString ForeignId() const { return FForeignId; }
    void SetForeignId(const QString &value) { FForeignId = value; }
    QString DefaultPwd() const { return FDefaultPwd; }
    void SetDefaultPwd(const QString &value) { FDefaultPwd = value; }

    TKPanel *PnlBottom = nullptr;
    TKMenuButton *BtnSave = nullptr;
    TKButton *BtnCancel = nullptr;
    QMenu *pmSave = nullptr;
    QAction *mniSave = nullptr;
    QAction *mniSaveAndAdd = nullptr;
    TKRecord *KRecord1 = nullptr;

    TMappingDesigner *MappingDesigner() const { return FMappingDesigner.get(); }

protected:
    bool WndProc(TMessage &message) override;
    void resizeEvent(QResizeEvent *event) override;

    // The two halves of a save: the control values into the record's
    // buffers, then the insert or update with the activity line (false when
    // the record was refused). A dialog that changes a value on its way to
    // the server does so between them.
    void ReadControls();
    bool WriteRecord();
    // Runs a save with the platform's error display; whether it succeeded.
    bool TrySave();
    void BtnSaveClick();
    void mniSaveClick();
    void mniSaveAndAddClick();
    void BtnCancelClick();

private:
    void AdjustLayout();
    // Save is possible exactly when every generated control has acceptable input.
    void CheckSaveButton();
    // Every change of a generated control rechecks the save button.
    void WatchControls();

    std::unique_ptr<TMappingDesigner> FMappingDesigner;
    TEditingInfo *FPEditingInfo = nullptr;
    bool *FPResult = nullptr;
    uint FOperation = 0;
    bool FPreviewMode = false;
    QString FUserId;
    QString FRoot;
    QString FForeignId;
    QString FForeignCaption;
    QString FDefaultPwd;
    int FGeneratedHeight = 0;
};
