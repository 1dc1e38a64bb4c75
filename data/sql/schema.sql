-- Tables of a new database (SQLite dialect, run once when the server creates
-- the database). Every text column compares without regard to case, as the
-- system's statements expect; ids are braced GUID texts. Bit columns hold 0/1
-- and date-time columns "yyyy-MM-dd HH:mm:ss": the server adds triggers that
-- keep them so whatever the statements write.

-- ---------------------------------------------------------------- dictionaries

create table t_dic_type (
    id varchar(38) collate nocase not null primary key,
    code varchar(50) collate nocase not null unique,
    name varchar(50) collate nocase not null,
    enabled bit not null default 1,
    ordering int not null default 0,
    remark varchar(200) collate nocase,
    create_user_id varchar(38) collate nocase,
    create_date datetime default (datetime('now', 'localtime')),
    modify_user_id varchar(38) collate nocase,
    modify_date datetime default (datetime('now', 'localtime'))
);

create table t_dic (
    id varchar(38) collate nocase not null primary key,
    type_id varchar(38) collate nocase not null references t_dic_type(id),
    code varchar(50) collate nocase,
    name varchar(100) collate nocase not null,
    parent_id varchar(38) collate nocase references t_dic(id),
    ordering int not null default 0,
    enabled bit not null default 1,
    remark varchar(200) collate nocase,
    create_user_id varchar(38) collate nocase,
    create_date datetime default (datetime('now', 'localtime')),
    modify_user_id varchar(38) collate nocase,
    modify_date datetime default (datetime('now', 'localtime'))
);
create index ix_dic_type on t_dic(type_id);
create index ix_dic_parent on t_dic(parent_id);

-- ---------------------------------------------------------------- employees, rights, log

create table t_employee (
    id varchar(38) collate nocase not null primary key,
    code varchar(20) collate nocase,
    name varchar(50) collate nocase not null,
    sex_id varchar(38) collate nocase references t_dic(id),
    department_id varchar(38) collate nocase references t_dic(id),
    position varchar(50) collate nocase,
    phone varchar(50) collate nocase,
    mobile varchar(50) collate nocase,
    email varchar(100) collate nocase,
    address varchar(200) collate nocase,
    id_card varchar(30) collate nocase,
    birthday datetime,
    entry_date datetime,
    -- New employees start with the default password "1" (its digest).
    pwd varchar(32) collate nocase default 'c4ca4238a0b923820dcc509a6f75849b',
    activated bit not null default 0,
    sys_user bit not null default 0,
    remark text collate nocase,
    create_user_id varchar(38) collate nocase,
    create_date datetime default (datetime('now', 'localtime')),
    modify_user_id varchar(38) collate nocase,
    modify_date datetime default (datetime('now', 'localtime'))
);
create index ix_employee_department on t_employee(department_id);
create index ix_employee_name on t_employee(name);

create table t_log (
    id varchar(38) collate nocase not null primary key,
    activity text collate nocase,
    log_date datetime default (datetime('now', 'localtime'))
);
create index ix_log_date on t_log(log_date);

create table t_role (
    id varchar(38) collate nocase not null primary key,
    name varchar(50) collate nocase not null,
    remark varchar(200) collate nocase,
    create_user_id varchar(38) collate nocase,
    create_date datetime default (datetime('now', 'localtime')),
    modify_user_id varchar(38) collate nocase,
    modify_date datetime default (datetime('now', 'localtime'))
);

-- Operations are the menu: groups (parent_id null) and the modules under them.
create table t_operation (
    id varchar(38) collate nocase not null primary key,
    code varchar(50) collate nocase not null,
    name varchar(50) collate nocase not null,
    parent_id varchar(38) collate nocase references t_operation(id),
    ordering int not null default 0,
    remark varchar(200) collate nocase,
    create_user_id varchar(38) collate nocase,
    create_date datetime default (datetime('now', 'localtime')),
    modify_user_id varchar(38) collate nocase,
    modify_date datetime default (datetime('now', 'localtime'))
);
create index ix_operation_parent on t_operation(parent_id);

-- Links of an employee to the roles and rights of a role. A row that others
-- still use is never deleted under them: a role that users hold (an enabled
-- link), an employee who holds roles and an operation that a role grants a
-- right on are refused with a "column reference" error, which the clients show
-- as "still in use". What only fills the grids goes with its row: the disabled
-- links the rights window creates for every role, a role's own rights rows and
-- rights rows that grant nothing.
create table t_user_role (
    id varchar(38) collate nocase not null primary key,
    user_id varchar(38) collate nocase not null references t_employee(id) on delete cascade,
    role_id varchar(38) collate nocase not null references t_role(id) on delete cascade,
    enabled bit not null default 0,
    create_user_id varchar(38) collate nocase,
    create_date datetime default (datetime('now', 'localtime')),
    modify_user_id varchar(38) collate nocase,
    modify_date datetime default (datetime('now', 'localtime'))
);
create index ix_user_role_user on t_user_role(user_id);
create index ix_user_role_role on t_user_role(role_id);
-- One link per employee and role: the rights window inserts links to every
-- role for an employee without enabled links; pairs that exist already are
-- skipped instead of doubled.
create trigger tr_user_role_once before insert on t_user_role
when exists (select 1 from t_user_role where user_id = new.user_id and role_id = new.role_id)
begin
    select raise(ignore);
end;

create table t_role_operation (
    id varchar(38) collate nocase not null primary key,
    role_id varchar(38) collate nocase not null references t_role(id) on delete cascade,
    operation_id varchar(38) collate nocase not null references t_operation(id) on delete cascade,
    operation_right int not null default 0,
    create_user_id varchar(38) collate nocase,
    create_date datetime default (datetime('now', 'localtime')),
    modify_user_id varchar(38) collate nocase,
    modify_date datetime default (datetime('now', 'localtime'))
);
create index ix_role_operation_role on t_role_operation(role_id);
create index ix_role_operation_operation on t_role_operation(operation_id);

create trigger tr_role_in_use before delete on t_role
when exists (select 1 from t_user_role where role_id = old.id and enabled <> 0)
begin
    select raise(abort, 'The DELETE statement conflicted with COLUMN REFERENCE constraint: users still hold this role (t_user_role)');
end;

create trigger tr_employee_in_use before delete on t_employee
when exists (select 1 from t_user_role where user_id = old.id and enabled <> 0)
begin
    select raise(abort, 'The DELETE statement conflicted with COLUMN REFERENCE constraint: the employee still holds roles (t_user_role)');
end;

create trigger tr_operation_in_use before delete on t_operation
when exists (select 1 from t_role_operation where operation_id = old.id and operation_right <> 0)
begin
    select raise(abort, 'The DELETE statement conflicted with COLUMN REFERENCE constraint: a role still has rights on this operation (t_role_operation)');
end;

-- ---------------------------------------------------------------- companies

create table t_manager (
    id varchar(38) collate nocase not null primary key,
    name varchar(50) collate nocase not null,
    levy_unit_id varchar(38) collate nocase references t_dic(id),
    phone varchar(50) collate nocase,
    mobile varchar(50) collate nocase,
    remark varchar(200) collate nocase,
    create_user_id varchar(38) collate nocase,
    create_date datetime default (datetime('now', 'localtime')),
    modify_user_id varchar(38) collate nocase,
    modify_date datetime default (datetime('now', 'localtime'))
);

-- kind: 1 client, 2 own company, 3 business-related unit.
create table t_company (
    id varchar(38) collate nocase not null primary key,
    kind int not null default 1,
    code varchar(50) collate nocase,
    name varchar(100) collate nocase not null,
    short_name varchar(50) collate nocase,
    region_id varchar(38) collate nocase references t_dic(id),
    industry_id varchar(38) collate nocase references t_dic(id),
    legal_person varchar(50) collate nocase,
    contact varchar(50) collate nocase,
    phone varchar(50) collate nocase,
    mobile varchar(50) collate nocase,
    fax varchar(50) collate nocase,
    email varchar(100) collate nocase,
    address varchar(200) collate nocase,
    tax_no varchar(50) collate nocase,
    bank varchar(100) collate nocase,
    account varchar(50) collate nocase,
    accountant_id varchar(38) collate nocase references t_employee(id),
    manager_id varchar(38) collate nocase references t_manager(id),
    levy_unit_id varchar(38) collate nocase references t_dic(id),
    establish_date datetime,
    -- The client's account set kept by the agency (account set number and the
    -- day the books were opened); accountant_id is its accountant.
    books_no varchar(20) collate nocase,
    books_start_date datetime,
    enabled bit not null default 1,
    remark text collate nocase,
    create_user_id varchar(38) collate nocase,
    create_date datetime default (datetime('now', 'localtime')),
    modify_user_id varchar(38) collate nocase,
    modify_date datetime default (datetime('now', 'localtime'))
);
create index ix_company_kind on t_company(kind);
create index ix_company_region on t_company(region_id);
create index ix_company_accountant on t_company(accountant_id);

-- ---------------------------------------------------------------- business registers

create table t_tax_pwd (
    id varchar(38) collate nocase not null primary key,
    client_id varchar(38) collate nocase not null references t_company(id),
    type_id varchar(38) collate nocase references t_dic(id),
    pwd varchar(200) collate nocase,
    is_invalid bit not null default 0,
    remark varchar(200) collate nocase,
    create_user_id varchar(38) collate nocase,
    create_date datetime default (datetime('now', 'localtime')),
    modify_user_id varchar(38) collate nocase,
    modify_date datetime default (datetime('now', 'localtime'))
);
create index ix_tax_pwd_client on t_tax_pwd(client_id, type_id);

create table t_transfer (
    id varchar(38) collate nocase not null primary key,
    title varchar(100) collate nocase,
    transfer_date datetime,
    type_id varchar(38) collate nocase references t_dic(id),
    from_employee_id varchar(38) collate nocase references t_employee(id),
    to_employee_id varchar(38) collate nocase references t_employee(id),
    content text collate nocase,
    is_confirm bit not null default 0,
    remark varchar(200) collate nocase,
    create_user_id varchar(38) collate nocase,
    create_date datetime default (datetime('now', 'localtime')),
    modify_user_id varchar(38) collate nocase,
    modify_date datetime default (datetime('now', 'localtime'))
);

create table t_transfer_detail (
    id varchar(38) collate nocase not null primary key,
    transfer_id varchar(38) collate nocase not null references t_transfer(id) on delete cascade,
    client_id varchar(38) collate nocase references t_company(id),
    content text collate nocase,
    remark varchar(200) collate nocase,
    create_user_id varchar(38) collate nocase,
    create_date datetime default (datetime('now', 'localtime')),
    modify_user_id varchar(38) collate nocase,
    modify_date datetime default (datetime('now', 'localtime'))
);
create index ix_transfer_detail_transfer on t_transfer_detail(transfer_id);

create table t_material (
    id varchar(38) collate nocase not null primary key,
    client_id varchar(38) collate nocase references t_company(id),
    type_id varchar(38) collate nocase references t_dic(id),
    name varchar(100) collate nocase,
    quantity int,
    borrower_id varchar(38) collate nocase references t_employee(id),
    borrow_date datetime,
    return_date datetime,
    is_return bit not null default 0,
    remark varchar(200) collate nocase,
    create_user_id varchar(38) collate nocase,
    create_date datetime default (datetime('now', 'localtime')),
    modify_user_id varchar(38) collate nocase,
    modify_date datetime default (datetime('now', 'localtime'))
);

create table t_consultation (
    id varchar(38) collate nocase not null primary key,
    client_id varchar(38) collate nocase references t_company(id),
    type_id varchar(38) collate nocase references t_dic(id),
    consult_date datetime,
    consultant varchar(50) collate nocase,
    phone varchar(50) collate nocase,
    content text collate nocase,
    reply text collate nocase,
    employee_id varchar(38) collate nocase references t_employee(id),
    finished bit not null default 0,
    remark varchar(200) collate nocase,
    create_user_id varchar(38) collate nocase,
    create_date datetime default (datetime('now', 'localtime')),
    modify_user_id varchar(38) collate nocase,
    modify_date datetime default (datetime('now', 'localtime'))
);

create table t_complaint (
    id varchar(38) collate nocase not null primary key,
    client_id varchar(38) collate nocase references t_company(id),
    type_id varchar(38) collate nocase references t_dic(id),
    complaint_date datetime,
    complainant varchar(50) collate nocase,
    phone varchar(50) collate nocase,
    content text collate nocase,
    employee_id varchar(38) collate nocase references t_employee(id),
    process text collate nocase,
    process_date datetime,
    process_user_id varchar(38) collate nocase references t_employee(id),
    finished bit not null default 0,
    remark varchar(200) collate nocase,
    create_user_id varchar(38) collate nocase,
    create_date datetime default (datetime('now', 'localtime')),
    modify_user_id varchar(38) collate nocase,
    modify_date datetime default (datetime('now', 'localtime'))
);

create table t_change (
    id varchar(38) collate nocase not null primary key,
    client_id varchar(38) collate nocase references t_company(id),
    type_id varchar(38) collate nocase references t_dic(id),
    change_date datetime,
    before_content text collate nocase,
    after_content text collate nocase,
    employee_id varchar(38) collate nocase references t_employee(id),
    remark varchar(200) collate nocase,
    create_user_id varchar(38) collate nocase,
    create_date datetime default (datetime('now', 'localtime')),
    modify_user_id varchar(38) collate nocase,
    modify_date datetime default (datetime('now', 'localtime'))
);

create table t_collect (
    id varchar(38) collate nocase not null primary key,
    client_id varchar(38) collate nocase references t_company(id),
    item_id varchar(38) collate nocase references t_dic(id),
    collect_date datetime,
    amount money default 0,
    period_from datetime,
    period_to datetime,
    employee_id varchar(38) collate nocase references t_employee(id),
    remark varchar(200) collate nocase,
    create_user_id varchar(38) collate nocase,
    create_date datetime default (datetime('now', 'localtime')),
    modify_user_id varchar(38) collate nocase,
    modify_date datetime default (datetime('now', 'localtime'))
);

create table t_tax_detail (
    id varchar(38) collate nocase not null primary key,
    client_id varchar(38) collate nocase references t_company(id),
    tax_type_id varchar(38) collate nocase references t_dic(id),
    period varchar(20) collate nocase,
    amount money default 0,
    declare_date datetime,
    employee_id varchar(38) collate nocase references t_employee(id),
    remark varchar(200) collate nocase,
    create_user_id varchar(38) collate nocase,
    create_date datetime default (datetime('now', 'localtime')),
    modify_user_id varchar(38) collate nocase,
    modify_date datetime default (datetime('now', 'localtime'))
);

create table t_license_deadline (
    id varchar(38) collate nocase not null primary key,
    client_id varchar(38) collate nocase references t_company(id),
    license_type_id varchar(38) collate nocase references t_dic(id),
    license_no varchar(50) collate nocase,
    start_date datetime,
    end_date datetime,
    remark varchar(200) collate nocase,
    create_user_id varchar(38) collate nocase,
    create_date datetime default (datetime('now', 'localtime')),
    modify_user_id varchar(38) collate nocase,
    modify_date datetime default (datetime('now', 'localtime'))
);

create table t_scope (
    id varchar(38) collate nocase not null primary key,
    client_id varchar(38) collate nocase references t_company(id),
    content text collate nocase,
    remark varchar(200) collate nocase,
    create_user_id varchar(38) collate nocase,
    create_date datetime default (datetime('now', 'localtime')),
    modify_user_id varchar(38) collate nocase,
    modify_date datetime default (datetime('now', 'localtime'))
);

create table t_return_visit (
    id varchar(38) collate nocase not null primary key,
    client_id varchar(38) collate nocase references t_company(id),
    visit_date datetime,
    employee_id varchar(38) collate nocase references t_employee(id),
    content text collate nocase,
    result text collate nocase,
    remark varchar(200) collate nocase,
    create_user_id varchar(38) collate nocase,
    create_date datetime default (datetime('now', 'localtime')),
    modify_user_id varchar(38) collate nocase,
    modify_date datetime default (datetime('now', 'localtime'))
);

create table t_service_supervise (
    id varchar(38) collate nocase not null primary key,
    client_id varchar(38) collate nocase references t_company(id),
    supervise_date datetime,
    employee_id varchar(38) collate nocase references t_employee(id),
    content text collate nocase,
    score int,
    remark varchar(200) collate nocase,
    create_user_id varchar(38) collate nocase,
    create_date datetime default (datetime('now', 'localtime')),
    modify_user_id varchar(38) collate nocase,
    modify_date datetime default (datetime('now', 'localtime'))
);

create table t_contact_enterprise (
    id varchar(38) collate nocase not null primary key,
    client_id varchar(38) collate nocase references t_company(id),
    contact_date datetime,
    contact_person varchar(50) collate nocase,
    contact_type_id varchar(38) collate nocase references t_dic(id),
    content text collate nocase,
    employee_id varchar(38) collate nocase references t_employee(id),
    remark varchar(200) collate nocase,
    create_user_id varchar(38) collate nocase,
    create_date datetime default (datetime('now', 'localtime')),
    modify_user_id varchar(38) collate nocase,
    modify_date datetime default (datetime('now', 'localtime'))
);

create table t_contact_employee (
    id varchar(38) collate nocase not null primary key,
    employee_id varchar(38) collate nocase references t_employee(id),
    contact_date datetime,
    contact_type_id varchar(38) collate nocase references t_dic(id),
    content text collate nocase,
    remark varchar(200) collate nocase,
    create_user_id varchar(38) collate nocase,
    create_date datetime default (datetime('now', 'localtime')),
    modify_user_id varchar(38) collate nocase,
    modify_date datetime default (datetime('now', 'localtime'))
);
