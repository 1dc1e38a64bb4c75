/*
 * Generates demo records for a bookkeeping client database and renders them as SQL insert
 * statements. The constructor runs the add steps in a fixed order because each reads lists that
 * earlier steps fill: dictionaries give FDicIds, FDepartments and FClientRegions; employees give
 * FEmployees, FAccountants, FServiceStaff and FManagers; companies give FClients; registers and
 * roles draw on all of them. Rows are kept per table in FTables as lists of finished SQL literals
 * made by the demosql helpers. InsertStatements joins these rows in the order the tables were
 * first created. Every random choice comes from one generator state, so the same seed and day
 * repeat the same choices only while the calls keep their order.
 */
#include "DemoData.h"

#include "CmAPI.h"

#include <QtGlobal>

namespace demosql {

// Turns a text into an SQL literal: an empty text becomes the bare word null, and any other text
// goes through QuotedStr. An empty value and a missing value are therefore written the same way.
QString text(const QString &value) {
    return value.isEmpty() ? QStringLiteral("null") : QuotedStr(value);
}

// An invalid date, such as a default QDate(), becomes null. A valid date is written as four-digit
// year, two-digit month and two-digit day, then quoted by QuotedStr. This is why rows pass
// date(QDate()) for dates they leave unset.
QString date(const QDate &value) {
    return value.isValid() ? QuotedStr(value.toString(QStringLiteral("yyyy-MM-dd")))
                           : QStringLiteral("null");
}

// Flags, kinds, counts and scores are written unquoted as plain digits.
QString number(qint64 value) {
    return QString::number(value);
}

QString money(double value) {
    return QString::number(value, 'f', 2);
}

} // namespace demosql

namespace {

using namespace demosql;

// Written as create_user_id and modify_user_id on most generated rows. The tax passwords and the
// hand-overs name an employee there instead.
const QString Admin = QStringLiteral("{5C9B7C8C-33CC-479F-8374-56A710BBFACF}");

// A list of words written with single blanks between them.
QStringList words(const char16_t *text) {
    // Splits at each single blank. Two blanks in a row would leave an empty word in the list.
    return QString::fromUtf16(text).split(QLatin1Char(' '));
}

// Words the generated records are made of.
const QStringList Surnames = words(u"王 李 张 刘 陈 杨 黄 赵 吴 周 徐 孙 马 朱 胡 郭 何 林 高 罗");
// Each person name is one surname followed by one given name of the chosen sex. With 20 surnames
// and 16 given names per sex, there are 320 plain names per sex.
const QStringList MaleNames =
    words(u"伟 强 磊 洋 勇 军 杰 涛 明 晓东 志强 建华 俊杰 晓明 国平 海峰");
const QStringList FemaleNames =
    words(u"芳 娜 敏 静 丽 艳 娟 秀英 海燕 丽华 文静 雪梅 春燕 慧 婷 晓红");
// Clients take trade names in turn by client index. With 30 trade names and 60 clients, each trade
// name serves two clients.
const QStringList TradeNames =
    words(u"恒达 宏远 鑫源 瑞丰 华信 金泰 东方 永盛 嘉禾 天成 博雅 新锐 正和 达利 隆昌 富华 汇通 "
          u"启航 诚信 联创 明辉 安泰 盛世 佳美 智远 中禾 同创 晨光 锦程 万象");
// Street names for the own companies, the client addresses and the change records.
const QStringList Roads =
    words(u"人民路 中山路 解放路 建设路 长江路 和平路 文化路 新华路 科技路 滨江路");

// Name becomes an industry dictionary entry. One word from Businesses ends each client's name and
// short name. Scope is written as the client's business scope.
struct TIndustry {
    QString Name;
    QStringList Businesses;
    QString Scope;
};
// An industry's position here is also the position of its id in FDicIds under industry, because
// addDictionaries makes those entries from this list in order. addCompanies relies on this when it
// uses one index for both.
const QList<TIndustry> Industries = {
    {QStringLiteral("制造业"), words(u"机械制造 精密仪器 塑料制品"),
     QStringLiteral("机械设备、五金配件的生产、加工与销售；货物进出口。")},
    {QStringLiteral("批发零售"), words(u"商贸 百货 贸易"),
     QStringLiteral("日用百货、服装鞋帽、家用电器的批发与零售。")},
    {QStringLiteral("餐饮住宿"), words(u"餐饮管理 酒店管理"),
     QStringLiteral("餐饮服务；住宿服务；会议及展览服务。")},
    {QStringLiteral("信息技术"), words(u"信息技术 软件 网络科技"),
     QStringLiteral("软件开发；信息系统集成服务；技术咨询、技术转让。")},
    {QStringLiteral("建筑业"), words(u"建筑工程 装饰工程"),
     QStringLiteral("房屋建筑工程、室内外装饰装修工程的施工。")},
    {QStringLiteral("房地产"), words(u"房地产开发 物业管理"),
     QStringLiteral("房地产开发经营；物业管理；房屋租赁。")},
    {QStringLiteral("交通运输"), words(u"物流 运输"),
     QStringLiteral("普通货运；仓储服务；货运代理。")},
    {QStringLiteral("咨询服务"), words(u"企业管理咨询 商务咨询"),
     QStringLiteral("企业管理咨询；商务信息咨询；市场营销策划。")},
};

} // namespace

// A seed of 0 is replaced by 1, so seeds 0 and 1 give the same choices. The add steps must keep
// this order: each reads id lists filled by the steps before it, and moving a step would also
// shift every later random draw.
TDemoData::TDemoData(const TDemoSeed &seed, const QDate &today, quint32 randomSeed)
    : FSeed(seed), FToday(today), FState(randomSeed ? randomSeed : 1) {
    addDictionaries();
    addEmployees();
    addCompanies();
    addRegisters();
    addRoles();
}

// Looks the table up by its exact name. An unknown table and an empty table both answer 0.
int TDemoData::RowCount(const QString &name) const {
    for (const TDemoTable &t : FTables) {
        if (t.Name == name)
            return int(t.Rows.size());
    }
    return 0;
}

// Cuts each table's rows into groups of step rows and makes one statement per group. For example,
// 5 rows with rowsPerStatement 2 give statements of 2, 2 and 1 rows; 0 or a negative value counts
// as 1. Tables come out in the order table() first created them, and a table with no rows gives no
// statement.
QStringList TDemoData::InsertStatements(int rowsPerStatement) const {
    QStringList statements;
    const int step = qMax(1, rowsPerStatement);
    for (const TDemoTable &t : FTables) {
        for (qsizetype first = 0; first < t.Rows.size(); first += step) {
            QStringList values;
            for (qsizetype i = first; i < qMin(t.Rows.size(), first + step); ++i)
                values << QLatin1Char('(') + t.Rows[i].join(QLatin1Char(',')) + QLatin1Char(')');
            statements << QStringLiteral("insert into %1(%2) values%3")
                              .arg(t.Name, t.Columns.join(QLatin1Char(',')),
                                   values.join(QLatin1Char(',')));
        }
    }
    return statements;
}

// Finds a table by name or appends a new one. The columns count only when the table is created, so
// a later call with other columns still gets the first columns. Rows appended to the table must
// list their values in the same number and order, because nothing checks them.
TDemoTable &TDemoData::table(const QString &name, const QStringList &columns) {
    for (TDemoTable &t : FTables) {
        if (t.Name == name)
            return t;
    }
    FTables.push_back(TDemoTable{name, columns, {}});
    return FTables.back();
}

// A small linear congruential generator: the same seed gives the same set on
// every machine.
int TDemoData::random(int bound) {
    // The state advances on every call, even when bound is 0 or less. Adding or dropping any
    // random call therefore shifts every value drawn after it. The result drops the lowest eight
    // bits of the state and is reduced modulo bound, so random(3) yields 0, 1 or 2.
    FState = FState * 1664525u + 1013904223u;
    return bound <= 0 ? 0 : int((FState >> 8) % quint32(bound));
}

// One draw picks the sex, with random(2) == 1 meaning female; the name is then made as
// personName(bool) does.
QString TDemoData::personName() {
    return personName(random(2) == 1);
}

// Keeps drawing until the name is not yet in FUsedNames, which every call shares, so names from
// any two personName calls of this object differ. From attempt 21 on, the attempt number is
// appended to the drawn name. Because each later attempt carries a new number, the loop ends.
QString TDemoData::personName(bool female) {
    for (int attempt = 0;; ++attempt) {
        QString name = pick(Surnames) + pick(female ? FemaleNames : MaleNames);
        if (attempt > 20)
            name += QString::number(attempt);
        if (!FUsedNames.contains(name)) {
            FUsedNames.insert(name);
            return name;
        }
    }
}

// The number part runs from 60000000 to 89999999, so it always has eight digits starting with 6, 7
// or 8, written after the area code and a dash.
QString TDemoData::phone(const QString &areaCode) {
    return QStringLiteral("%1-%2").arg(areaCode).arg(60000000 + random(30000000));
}

// A three-digit prefix followed by a draw padded with zeros to eight digits, eleven digits in all.
// For example, a draw of 42 gives the prefix followed by 00000042.
QString TDemoData::mobile() {
    static const QStringList prefixes = {QStringLiteral("138"), QStringLiteral("139"),
                                         QStringLiteral("137"), QStringLiteral("186"),
                                         QStringLiteral("159")};
    return pick(prefixes) + QStringLiteral("%1").arg(random(100000000), 8, 10, QLatin1Char('0'));
}

// Gives a day from maxDays days before FToday up to FToday, both ends included. daysAgo(120) can
// therefore give any of 121 days.
QDate TDemoData::daysAgo(int maxDays) {
    return FToday.addDays(-random(maxDays + 1));
}

// Appends one t_dic row and returns its new id. The type id is looked up in FSeed.DicTypeIds by
// type code, so an unknown code gives null. The code joins the type code and the ordering, so
// department with ordering 3 gives department_3; an empty parentId is written as null. The id is
// appended to FDicIds under its type code, so those lists keep creation order and later steps can
// take entries by position.
QString TDemoData::dicEntry(const QString &typeCode, const QString &name, const QString &parentId,
                            int ordering) {
    const QString id = NewGuidText();
    table(QStringLiteral("t_dic"),
          {QStringLiteral("id"), QStringLiteral("type_id"), QStringLiteral("code"),
           QStringLiteral("name"), QStringLiteral("parent_id"), QStringLiteral("ordering"),
           QStringLiteral("create_user_id"), QStringLiteral("modify_user_id")})
        .Rows.append({text(id), text(FSeed.DicTypeIds.value(typeCode)),
                      text(QStringLiteral("%1_%2").arg(typeCode).arg(ordering)), text(name),
                      text(parentId), number(ordering), text(Admin), text(Admin)});
    FDicIds[typeCode].append(id);
    return id;
}

// Runs first so that the dictionary ids exist when employees, companies and registers refer to
// them.
void TDemoData::addDictionaries() {
    // Client regions on three levels: province or municipality, then city or district.
    const struct {
        QString Name;
        // When set, this city is used for every child. It is empty for provinces, whose children
        // each give their own name.
        QString City;
        QStringList Children;
    } regions[] = {
        {QStringLiteral("上海市"),
         QStringLiteral("上海"),
         {QStringLiteral("浦东新区"), QStringLiteral("徐汇区"), QStringLiteral("闵行区")}},
        {QStringLiteral("江苏省"), QString(), {QStringLiteral("南京市"), QStringLiteral("苏州市")}},
        {QStringLiteral("浙江省"), QString(), {QStringLiteral("杭州市"), QStringLiteral("宁波市")}},
    };
    // One counter runs over the parents and children of the whole region type, so codes stay
    // distinct: the first municipality gets 1, its three districts 2 to 4, and the next province
    // 5.
    int ordering = 0;
    for (const auto &region : regions) {
        const QString parent =
            dicEntry(QStringLiteral("client_region"), region.Name, QString(), ++ordering);
        for (const QString &child : region.Children) {
            const QString id = dicEntry(QStringLiteral("client_region"), child, parent, ++ordering);
            // Only children go into FClientRegions, each paired with a city word used in client
            // names and addresses. The municipality lends its own city to all its districts, while
            // each provincial city gives its own name.
            QString city = region.City.isEmpty() ? child : region.City;
            // Every occurrence of the character 市 is removed from the city word before it is used
            // in names.
            city.remove(QStringLiteral("市"));
            FClientRegions.append({id, city});
        }
    }

    // Each type is numbered from 1 on its own. industry is listed empty because its entries come
    // from Industries below.
    const QList<QPair<QString, QStringList>> flat = {
        {QStringLiteral("bru_region"),
         {QStringLiteral("工商税务"), QStringLiteral("银行"), QStringLiteral("社保公积金")}},
        {QStringLiteral("our_company_region"),
         {QStringLiteral("总部"), QStringLiteral("分支机构")}},
        {QStringLiteral("department"),
         {QStringLiteral("总经理办公室"), QStringLiteral("会计一部"), QStringLiteral("会计二部"),
          QStringLiteral("税务部"), QStringLiteral("客户服务部"), QStringLiteral("行政部")}},
        {QStringLiteral("industry"), {}},
        {QStringLiteral("tax_type"),
         {QStringLiteral("增值税"), QStringLiteral("企业所得税"), QStringLiteral("个人所得税"),
          QStringLiteral("城市维护建设税"), QStringLiteral("印花税"),
          QStringLiteral("教育费附加")}},
        {QStringLiteral("material_type"),
         {QStringLiteral("营业执照副本"), QStringLiteral("公章"), QStringLiteral("财务专用章"),
          QStringLiteral("银行开户许可证"), QStringLiteral("发票领购簿"),
          QStringLiteral("税控盘")}},
        {QStringLiteral("consultation_type"),
         {QStringLiteral("税务咨询"), QStringLiteral("会计咨询"), QStringLiteral("工商咨询"),
          QStringLiteral("社保咨询")}},
        {QStringLiteral("complaint_type"),
         {QStringLiteral("服务态度"), QStringLiteral("工作差错"), QStringLiteral("响应不及时"),
          QStringLiteral("收费问题")}},
        {QStringLiteral("change_type"),
         {QStringLiteral("名称变更"), QStringLiteral("地址变更"), QStringLiteral("法人变更"),
          QStringLiteral("经营范围变更"), QStringLiteral("注册资本变更")}},
        {QStringLiteral("charge_item"),
         {QStringLiteral("代理记账费"), QStringLiteral("工商代办费"), QStringLiteral("税务咨询费"),
          QStringLiteral("年报代理费")}},
        {QStringLiteral("license_type"),
         {QStringLiteral("营业执照"), QStringLiteral("食品经营许可证"),
          QStringLiteral("道路运输经营许可证"), QStringLiteral("建筑业企业资质证书")}},
        {QStringLiteral("transfer_type"),
         {QStringLiteral("客户交接"), QStringLiteral("资料交接"), QStringLiteral("岗位交接")}},
    };
    for (const auto &[type, names] : flat) {
        int order = 0;
        // The industry names come from Industries, which keeps the dictionary order equal to the
        // Industries order.
        const QStringList entries =
            type == QLatin1String("industry")
                ? [] {
                      QStringList list;
                      for (const TIndustry &industry : Industries)
                          list << industry.Name;
                      return list;
                  }()
                : names;
        for (const QString &name : entries)
            dicEntry(type, name, QString(), ++order);
    }
    // Copies the department ids in their listed order, so index 0 in the staff table below is the
    // first listed department.
    FDepartments = FDicIds.value(QStringLiteral("department"));
}

// Adds 23 employees with their contacts and 8 managers. It fills FEmployees, FAccountants,
// FServiceStaff and FManagers, which the later steps pick from.
void TDemoData::addEmployees() {
    TDemoTable &employees =
        table(QStringLiteral("t_employee"),
              {QStringLiteral("id"), QStringLiteral("code"), QStringLiteral("name"),
               QStringLiteral("sex_id"), QStringLiteral("department_id"),
               QStringLiteral("position"), QStringLiteral("phone"), QStringLiteral("mobile"),
               QStringLiteral("email"), QStringLiteral("entry_date"), QStringLiteral("sys_user"),
               QStringLiteral("create_user_id"), QStringLiteral("modify_user_id")});
    // Department index, how many people, their position.
    const struct {
        // Index into FDepartments. An index past its end gives an empty id, which is written as
        // null.
        int Department;
        int Count;
        QString Position;
    } staff[] = {
        {0, 2, QStringLiteral("总经理")},   {1, 1, QStringLiteral("部门经理")},
        {1, 5, QStringLiteral("主办会计")}, {2, 1, QStringLiteral("部门经理")},
        {2, 5, QStringLiteral("会计")},     {3, 3, QStringLiteral("税务专员")},
        {4, 4, QStringLiteral("客服专员")}, {5, 2, QStringLiteral("行政专员")},
    };
    // The serial runs across all groups, giving codes E001 to E023 and matching staffN e-mail
    // names.
    int serial = 0;
    for (const auto &group : staff) {
        for (int i = 0; i < group.Count; ++i) {
            const QString id = NewGuidText();
            const QString department = FDepartments.value(group.Department);
            // Drawn once and used for both the given name and the sex id, so the two agree.
            const bool female = random(2) == 1;
            // Elements of a braced list are evaluated left to right. So ++serial happens before
            // the e-mail uses serial, and the random draws inside the row follow the written
            // order, which keeps the output repeatable. The entry date lies 200 to 2699 days
            // before today.
            employees.Rows.append(
                {text(id), text(QStringLiteral("E%1").arg(++serial, 3, 10, QLatin1Char('0'))),
                 text(personName(female)),
                 text(FSeed.DicIds.value(female ? QStringLiteral("sex_2")
                                                : QStringLiteral("sex_1"))),
                 text(department), text(group.Position), text(phone(QStringLiteral("021"))),
                 text(mobile()), text(QStringLiteral("staff%1@example.cn").arg(serial)),
                 date(FToday.addDays(-200 - random(2500))), number(1), text(Admin), text(Admin)});
            FEmployees.append({id, department});
            // Department indices 1 to 3 make the 15 accountants, who later keep client books,
            // passwords and tax rows. Index 4 makes the 4 service staff.
            if (group.Department == 1 || group.Department == 2 || group.Department == 3)
                FAccountants << id;
            if (group.Department == 4)
                FServiceStaff << id;
        }
    }

    TDemoTable &contacts =
        table(QStringLiteral("t_contact_employee"),
              {QStringLiteral("id"), QStringLiteral("employee_id"),
               QStringLiteral("contact_type_id"), QStringLiteral("content"),
               QStringLiteral("create_user_id"), QStringLiteral("modify_user_id")});
    // Two contact rows per employee: contact_type_2 with a mobile number, and contact_type_5 with
    // a nine-digit number from 100000000 to 899999999.
    for (const auto &employee : std::as_const(FEmployees)) {
        contacts.Rows.append({text(NewGuidText()), text(employee.first),
                              text(FSeed.DicIds.value(QStringLiteral("contact_type_2"))),
                              text(mobile()), text(Admin), text(Admin)});
        contacts.Rows.append({text(NewGuidText()), text(employee.first),
                              text(FSeed.DicIds.value(QStringLiteral("contact_type_5"))),
                              text(QString::number(100000000 + random(800000000))), text(Admin),
                              text(Admin)});
    }

    TDemoTable &managers =
        table(QStringLiteral("t_manager"),
              {QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("levy_unit_id"),
               QStringLiteral("phone"), QStringLiteral("mobile"), QStringLiteral("create_user_id"),
               QStringLiteral("modify_user_id")});
    // The eight managers alternate levy units: even i take levy_unit_1 and odd i take levy_unit_2.
    for (int i = 0; i < 8; ++i) {
        const QString id = NewGuidText();
        managers.Rows.append({text(id), text(personName()),
                              text(FSeed.DicIds.value(i % 2 ? QStringLiteral("levy_unit_2")
                                                            : QStringLiteral("levy_unit_1"))),
                              text(phone(QStringLiteral("021"))), text(mobile()), text(Admin),
                              text(Admin)});
        FManagers << id;
    }
}

// Writes three kinds of rows into t_company with one 23-column layout: kind 2 for the own
// companies, kind 3 for the units and kind 1 for the 60 clients. Each kind has its own code
// prefix. Every row must list its values in the order of columns.
void TDemoData::addCompanies() {
    const QStringList columns = {QStringLiteral("id"),
                                 QStringLiteral("kind"),
                                 QStringLiteral("code"),
                                 QStringLiteral("name"),
                                 QStringLiteral("short_name"),
                                 QStringLiteral("region_id"),
                                 QStringLiteral("industry_id"),
                                 QStringLiteral("legal_person"),
                                 QStringLiteral("contact"),
                                 QStringLiteral("phone"),
                                 QStringLiteral("mobile"),
                                 QStringLiteral("address"),
                                 QStringLiteral("tax_no"),
                                 QStringLiteral("bank"),
                                 QStringLiteral("account"),
                                 QStringLiteral("accountant_id"),
                                 QStringLiteral("manager_id"),
                                 QStringLiteral("levy_unit_id"),
                                 QStringLiteral("establish_date"),
                                 QStringLiteral("books_no"),
                                 QStringLiteral("books_start_date"),
                                 QStringLiteral("create_user_id"),
                                 QStringLiteral("modify_user_id")};
    TDemoTable &companies = table(QStringLiteral("t_company"), columns);
    // Indexed by the same number as Industries.
    const QStringList industryIds = FDicIds.value(QStringLiteral("industry"));
    const QStringList banks = {QStringLiteral("中国工商银行"), QStringLiteral("中国建设银行"),
                               QStringLiteral("中国银行"), QStringLiteral("招商银行"),
                               QStringLiteral("交通银行")};

    // Own companies and business-related units first.
    const QStringList own = {QStringLiteral("上海信诚财务咨询有限公司"),
                             QStringLiteral("上海信诚财务咨询有限公司苏州分公司")};
    // Own company i takes the i-th our_company_region entry, so the first row gets the first
    // region and the second row the second.
    const QStringList ownRegions = FDicIds.value(QStringLiteral("our_company_region"));
    // The own companies are founded 12 and 7 years before today. Only names, region, people,
    // phone, mobile and address are filled; the other columns are null.
    for (int i = 0; i < own.size(); ++i)
        companies.Rows.append(
            {text(NewGuidText()),
             number(2),
             text(QStringLiteral("B%1").arg(i + 1, 2, 10, QLatin1Char('0'))),
             text(own[i]),
             text(i ? QStringLiteral("苏州分公司") : QStringLiteral("信诚财务")),
             text(ownRegions.value(i)),
             text(),
             text(personName()),
             text(personName()),
             text(phone(QStringLiteral("021"))),
             text(mobile()),
             text(QStringLiteral("上海市徐汇区%1%2号").arg(pick(Roads)).arg(1 + random(300))),
             text(),
             text(),
             text(),
             text(),
             text(),
             text(),
             date(FToday.addYears(-12 + i * 5)),
             text(),
             date(QDate()),
             text(Admin),
             text(Admin)});
    // Each unit's first number selects a bru_region entry by position: 0 is the first listed, 1
    // the second and 2 the third.
    const QStringList bruRegions = FDicIds.value(QStringLiteral("bru_region"));
    const QList<QPair<int, QString>> units = {{0, QStringLiteral("浦东新区税务局第一税务所")},
                                              {0, QStringLiteral("徐汇区税务局")},
                                              {0, QStringLiteral("浦东新区市场监督管理局")},
                                              {0, QStringLiteral("苏州市税务局")},
                                              {1, QStringLiteral("中国工商银行张江支行")},
                                              {1, QStringLiteral("招商银行徐家汇支行")},
                                              {1, QStringLiteral("中国建设银行闵行支行")},
                                              {2, QStringLiteral("浦东新区社会保险事业管理中心")},
                                              {2, QStringLiteral("上海市公积金管理中心")},
                                              {2, QStringLiteral("杭州市社会保险管理服务局")}};
    // Units get codes U01 to U10 and carry only a name, region, contact and phone; all other
    // columns are null.
    for (int i = 0; i < units.size(); ++i)
        companies.Rows.append({text(NewGuidText()),
                               number(3),
                               text(QStringLiteral("U%1").arg(i + 1, 2, 10, QLatin1Char('0'))),
                               text(units[i].second),
                               text(),
                               text(bruRegions.value(units[i].first)),
                               text(),
                               text(),
                               text(personName()),
                               text(phone(QStringLiteral("021"))),
                               text(),
                               text(),
                               text(),
                               text(),
                               text(),
                               text(),
                               text(),
                               text(),
                               date(QDate()),
                               text(),
                               date(QDate()),
                               text(Admin),
                               text(Admin)});

    // Clients: one per trade name and business, spread over the regions.
    for (int i = 0; i < 60; ++i) {
        const QString id = NewGuidText();
        // Clients cycle through the seven client regions by index, so clients 0, 7, 14 and so on
        // share the first district.
        const auto &region = FClientRegions[i % FClientRegions.size()];
        // One draw picks the industry, which decides the dictionary id, the business word and the
        // scope row together.
        const int industry = random(int(Industries.size()));
        const QString business = pick(Industries[industry].Businesses);
        const QString trade = TradeNames[i % TradeNames.size()];
        const QString name = QStringLiteral("%1%2%3有限公司").arg(region.second, trade, business);
        // The tax number is 9131 followed by fourteen characters drawn from the 31-character
        // alphabet, 18 characters in all.
        QString taxNo = QStringLiteral("9131");
        static const QString alphabet = QStringLiteral("0123456789ABCDEFGHJKLMNPQRTUWXY");
        while (taxNo.size() < 18)
            taxNo += alphabet[random(int(alphabet.size()))];
        // Founded 400 to 4399 days before today. Books start 30 to 329 days after founding.
        const QDate established = FToday.addDays(-400 - random(4000));
        // Every sixth client (i = 5, 11, up to 59, ten clients in all) has no books. For these
        // clients the accountant, books number and books start date are null.
        const bool hasBooks = i % 6 != 5;
        // The account is 6222 followed by a draw padded to twelve digits. levy_unit_1 is taken
        // when random(3) is nonzero, two times in three.
        companies.Rows.append(
            {text(id),
             number(1),
             text(QStringLiteral("C%1").arg(i + 1, 4, 10, QLatin1Char('0'))),
             text(name),
             text(trade + business),
             text(region.first),
             text(industryIds.value(industry)),
             text(personName()),
             text(personName()),
             text(phone(QStringLiteral("021"))),
             text(mobile()),
             text(QStringLiteral("%1%2%3号").arg(region.second, pick(Roads)).arg(1 + random(800))),
             text(taxNo),
             text(pick(banks) + region.second + QStringLiteral("分行")),
             text(QStringLiteral("6222%1").arg(random(1000000000), 12, 10, QLatin1Char('0'))),
             text(hasBooks ? pick(FAccountants) : QString()),
             text(pick(FManagers)),
             text(FSeed.DicIds.value(random(3) ? QStringLiteral("levy_unit_1")
                                               : QStringLiteral("levy_unit_2"))),
             date(established),
             text(hasBooks ? QStringLiteral("ZT%1").arg(i + 1, 3, 10, QLatin1Char('0'))
                           : QString()),
             date(hasBooks ? established.addDays(30 + random(300)) : QDate()),
             text(Admin),
             text(Admin)});
        // FClients keeps creation order. The registers use it both by index and by random pick.
        FClients << id;

        // The business scope and two contacts of every client.
        table(QStringLiteral("t_scope"),
              {QStringLiteral("id"), QStringLiteral("client_id"), QStringLiteral("content"),
               QStringLiteral("create_user_id"), QStringLiteral("modify_user_id")})
            .Rows.append({text(NewGuidText()), text(id), text(Industries[industry].Scope),
                          text(Admin), text(Admin)});
        // Both contact rows name the same person: one with contact_type_2 and a mobile number, the
        // other with contact_type_4 and a financeN e-mail, where N is the client number.
        TDemoTable &contacts = table(
            QStringLiteral("t_contact_enterprise"),
            {QStringLiteral("id"), QStringLiteral("client_id"), QStringLiteral("contact_person"),
             QStringLiteral("contact_type_id"), QStringLiteral("content"),
             QStringLiteral("create_user_id"), QStringLiteral("modify_user_id")});
        const QString person = personName();
        contacts.Rows.append({text(NewGuidText()), text(id), text(person),
                              text(FSeed.DicIds.value(QStringLiteral("contact_type_2"))),
                              text(mobile()), text(Admin), text(Admin)});
        contacts.Rows.append({text(NewGuidText()), text(id), text(person),
                              text(FSeed.DicIds.value(QStringLiteral("contact_type_4"))),
                              text(QStringLiteral("finance%1@example.com").arg(i + 1)), text(Admin),
                              text(Admin)});
    }
}

// Fills the register tables from the clients, employees and dictionaries made before. Each table
// gets the two bookkeeping columns through cols.
void TDemoData::addRegisters() {
    const QString bookkeeping = QStringLiteral("create_user_id,modify_user_id");
    // Turns a comma list into columns and appends the bookkeeping ones. For example, id,client_id
    // gives id, client_id, create_user_id and modify_user_id.
    auto cols = [&](const QString &list) {
        return (list + QLatin1Char(',') + bookkeeping).split(QLatin1Char(','));
    };
    // Any employee, not only an accountant; used for the borrowers of materials.
    auto employee = [&] { return pick(FEmployees).first; };

    // Tax passwords: every second client has its passwords; some were renewed,
    // which left the older one invalid.
    TDemoTable &pwds = table(QStringLiteral("t_tax_pwd"),
                             cols(QStringLiteral("id,client_id,type_id,pwd,is_invalid")));
    // Only clients at even positions, 30 of the 60, get passwords.
    for (int i = 0; i < FClients.size(); i += 2) {
        // The bound is drawn again on every check. Type 1 always passes, type 2 passes when the
        // new draw is 1, and type 3 never can. So each of these clients gets type 1 and, in half
        // the cases, type 2; every check uses up one draw.
        for (int type = 1; type <= 1 + random(2); ++type) {
            const QString typeId = FSeed.DicIds.value(QStringLiteral("tax_pwd_type_%1").arg(type));
            const QString user = pick(FAccountants);
            // One time in three, an older password row marked invalid (1) is written first, then
            // the current one marked 0. Both come from the same accountant and hold CryptText of a
            // six-digit number.
            if (random(3) == 0)
                pwds.Rows.append(
                    {text(NewGuidText()), text(FClients[i]), text(typeId),
                     text(CryptText(QString::number(100000 + random(900000)), QString(), 0)),
                     number(1), text(user), text(user)});
            pwds.Rows.append(
                {text(NewGuidText()), text(FClients[i]), text(typeId),
                 text(CryptText(QString::number(100000 + random(900000)), QString(), 0)), number(0),
                 text(user), text(user)});
        }
    }

    static const QStringList questions = {
        QStringLiteral("小规模纳税人季度销售额未超过免税标准，增值税如何申报？"),
        QStringLiteral("员工年终奖个人所得税怎样计算更合适？"),
        QStringLiteral("公司注册地址变更需要准备哪些材料？"),
        QStringLiteral("新招员工的社保应在哪个月开始缴纳？"),
        QStringLiteral("跨年度取得的发票能否税前扣除？"),
        QStringLiteral("研发费用加计扣除需要留存哪些资料？")};
    TDemoTable &consultations =
        table(QStringLiteral("t_consultation"),
              cols(QStringLiteral("id,client_id,type_id,consult_date,consultant,phone,content,"
                                  "reply,employee_id,finished")));
    // 40 consultations within the last 120 days. random(10) < 6 marks six in ten as finished, and
    // only finished ones get a reply.
    for (int i = 0; i < 40; ++i) {
        const bool finished = random(10) < 6;
        consultations.Rows.append(
            {text(NewGuidText()), text(pick(FClients)),
             text(pick(FDicIds.value(QStringLiteral("consultation_type")))), date(daysAgo(120)),
             text(personName()), text(mobile()), text(pick(questions)),
             text(finished ? QStringLiteral("已电话答复，并发送相关政策文件。") : QString()),
             text(pick(FServiceStaff)), number(finished ? 1 : 0), text(Admin), text(Admin)});
    }

    static const QStringList complaints = {QStringLiteral("本月增值税申报延误，产生滞纳金。"),
                                           QStringLiteral("会计多次未接电话，问题得不到及时处理。"),
                                           QStringLiteral("代理记账费较去年上涨，未提前告知。"),
                                           QStringLiteral("工资表中个税计算有误。")};
    TDemoTable &complaintRows =
        table(QStringLiteral("t_complaint"),
              cols(QStringLiteral("id,client_id,type_id,complaint_date,complainant,phone,content,"
                                  "employee_id,process,process_date,process_user_id,finished")));
    // Complaints at even i are finished and handled three days after the complaint by a service
    // staff member. Odd i leave the process text, date and user null.
    for (int i = 0; i < 12; ++i) {
        const bool finished = i % 2 == 0;
        const QDate day = daysAgo(180);
        complaintRows.Rows.append(
            {text(NewGuidText()), text(pick(FClients)),
             text(pick(FDicIds.value(QStringLiteral("complaint_type")))), date(day),
             text(personName()), text(mobile()), text(pick(complaints)), text(pick(FAccountants)),
             text(finished ? QStringLiteral("已向客户致歉，责任会计补正并承担滞纳金。")
                           : QString()),
             date(finished ? day.addDays(3) : QDate()),
             text(finished ? pick(FServiceStaff) : QString()), number(finished ? 1 : 0),
             text(Admin), text(Admin)});
    }

    // Hand-overs between accountants, each created by the one handing over.
    TDemoTable &transfers = table(
        QStringLiteral("t_transfer"),
        cols(QStringLiteral(
            "id,title,transfer_date,type_id,from_employee_id,to_employee_id,content,is_confirm")));
    TDemoTable &details = table(QStringLiteral("t_transfer_detail"),
                                cols(QStringLiteral("id,transfer_id,client_id,content")));
    // From and to are accountants three places apart in FAccountants, so with its 15 entries they
    // always differ. The first five hand-overs are confirmed, and the giver is also written as
    // creator and modifier.
    for (int i = 0; i < 8; ++i) {
        const QString id = NewGuidText();
        const QDate day = daysAgo(90);
        const QString from = FAccountants[i % FAccountants.size()];
        const QString to = FAccountants[(i + 3) % FAccountants.size()];
        transfers.Rows.append(
            {text(id), text(QStringLiteral("%1月份客户交接").arg(day.month())), date(day),
             text(pick(FDicIds.value(QStringLiteral("transfer_type")))), text(from), text(to),
             text(QStringLiteral("因岗位调整，移交所负责客户的账务及资料。")),
             number(i < 5 ? 1 : 0), text(from), text(from)});
        // As with the passwords, the bound is redrawn on each check. The first two details always
        // come, a third when the draw is 1 or 2, and a fourth only when a later draw is 2. Each
        // hand-over therefore lists 2 to 4 detail rows.
        for (int d = 0; d < 2 + random(3); ++d)
            details.Rows.append({text(NewGuidText()), text(id), text(pick(FClients)),
                                 text(QStringLiteral("凭证、账簿及本年度申报表")), text(from),
                                 text(from)});
    }

    TDemoTable &materials = table(
        QStringLiteral("t_material"),
        cols(QStringLiteral(
            "id,client_id,type_id,name,quantity,borrower_id,borrow_date,return_date,is_return")));
    // The return date is always set, 7 to 36 days after borrowing, while is_return is drawn on its
    // own as 0 or 1.
    for (int i = 0; i < 25; ++i) {
        const QDate borrowed = daysAgo(150);
        const QString type = pick(FDicIds.value(QStringLiteral("material_type")));
        materials.Rows.append({text(NewGuidText()), text(pick(FClients)), text(type),
                               text(QStringLiteral("客户资料袋%1").arg(i + 1)),
                               number(1 + random(3)), text(employee()), date(borrowed),
                               date(borrowed.addDays(7 + random(30))), number(random(2)),
                               text(Admin), text(Admin)});
    }

    TDemoTable &changes =
        table(QStringLiteral("t_change"),
              cols(QStringLiteral(
                  "id,client_id,type_id,change_date,before_content,after_content,employee_id")));
    // The before and after contents are both random street addresses, dated within the last year.
    for (int i = 0; i < 15; ++i)
        changes.Rows.append({text(NewGuidText()), text(pick(FClients)),
                             text(pick(FDicIds.value(QStringLiteral("change_type")))),
                             date(daysAgo(365)),
                             text(QStringLiteral("%1%2号").arg(pick(Roads)).arg(1 + random(500))),
                             text(QStringLiteral("%1%2号").arg(pick(Roads)).arg(1 + random(500))),
                             text(pick(FAccountants)), text(Admin), text(Admin)});

    TDemoTable &collects =
        table(QStringLiteral("t_collect"),
              cols(QStringLiteral(
                  "id,client_id,item_id,collect_date,amount,period_from,period_to,employee_id")));
    // Client i % 60 puts each of the 60 clients in exactly once. Amounts run from 300 to 3000 in
    // steps of 300.
    for (int i = 0; i < 60; ++i) {
        const QDate day = daysAgo(330);
        // The period starts on the first of the collection month and ends the day before the first
        // of the month three later. A collection in the fifth month therefore covers months five
        // to seven.
        const QDate from(day.year(), day.month(), 1);
        collects.Rows.append({text(NewGuidText()), text(FClients[i % FClients.size()]),
                              text(pick(FDicIds.value(QStringLiteral("charge_item")))), date(day),
                              money(300 * (1 + random(10))), date(from),
                              date(from.addMonths(3).addDays(-1)), text(pick(FServiceStaff)),
                              text(Admin), text(Admin)});
    }

    TDemoTable &taxes = table(
        QStringLiteral("t_tax_detail"),
        cols(QStringLiteral("id,client_id,tax_type_id,period,amount,declare_date,employee_id")));
    // With 80 rows over 60 clients, the first 20 clients get two tax rows. The period is one to
    // six months back, the amount ranges from 0.00 to 49999.99, and the declaration day is the
    // tenth of the month after the period.
    for (int i = 0; i < 80; ++i) {
        const QDate month = FToday.addMonths(-1 - random(6));
        taxes.Rows.append({text(NewGuidText()), text(FClients[i % FClients.size()]),
                           text(pick(FDicIds.value(QStringLiteral("tax_type")))),
                           text(month.toString(QStringLiteral("yyyy-MM"))),
                           money(random(5000000) / 100.0),
                           date(QDate(month.year(), month.month(), 1).addMonths(1).addDays(9)),
                           text(pick(FAccountants)), text(Admin), text(Admin)});
    }

    TDemoTable &licenses =
        table(QStringLiteral("t_license_deadline"),
              cols(QStringLiteral("id,client_id,license_type_id,license_no,start_date,end_date")));
    // Licences end from 30 days ago to 369 days ahead, so some have already run out; each started
    // three years before its end. The number is 31 followed by ten padded digits.
    for (int i = 0; i < 40; ++i) {
        const QDate end = FToday.addDays(-30 + random(400));
        licenses.Rows.append(
            {text(NewGuidText()), text(FClients[i % FClients.size()]),
             text(pick(FDicIds.value(QStringLiteral("license_type")))),
             text(QStringLiteral("31%1").arg(random(1000000000), 10, 10, QLatin1Char('0'))),
             date(end.addYears(-3)), date(end), text(Admin), text(Admin)});
    }

    TDemoTable &visits =
        table(QStringLiteral("t_return_visit"),
              cols(QStringLiteral("id,client_id,visit_date,employee_id,content,result")));
    // Three visits in four record the first result text, the rest the second.
    for (int i = 0; i < 30; ++i)
        visits.Rows.append({text(NewGuidText()), text(pick(FClients)), date(daysAgo(200)),
                            text(pick(FServiceStaff)),
                            text(QStringLiteral("季度服务回访：了解账务处理与申报情况。")),
                            text(random(4) ? QStringLiteral("满意，无其他意见。")
                                           : QStringLiteral("希望每月初提前提醒准备票据。")),
                            text(Admin), text(Admin)});

    TDemoTable &supervision =
        table(QStringLiteral("t_service_supervise"),
              cols(QStringLiteral("id,client_id,supervise_date,employee_id,content,score")));
    // Scores run from 3 to 5.
    for (int i = 0; i < 20; ++i)
        supervision.Rows.append({text(NewGuidText()), text(pick(FClients)), date(daysAgo(200)),
                                 text(pick(FAccountants)),
                                 text(QStringLiteral("账务处理及时，沟通顺畅。")),
                                 number(3 + random(3)), text(Admin), text(Admin)});
}

// Makes one role per definition, links it to each of its members, and writes a right row for every
// operation that has a parent.
void TDemoData::addRoles() {
    TDemoTable &roles =
        table(QStringLiteral("t_role"),
              {QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("remark"),
               QStringLiteral("create_user_id"), QStringLiteral("modify_user_id")});
    TDemoTable &links = table(QStringLiteral("t_user_role"),
                              {QStringLiteral("id"), QStringLiteral("user_id"),
                               QStringLiteral("role_id"), QStringLiteral("enabled"),
                               QStringLiteral("create_user_id"), QStringLiteral("modify_user_id")});
    TDemoTable &rights =
        table(QStringLiteral("t_role_operation"),
              {QStringLiteral("id"), QStringLiteral("role_id"), QStringLiteral("operation_id"),
               QStringLiteral("operation_right"), QStringLiteral("create_user_id"),
               QStringLiteral("modify_user_id")});
    // Group code -> rights on its modules (63 every right, 35 add only, 0 none).
    const struct {
        QString Name;
        QString Remark;
        QHash<QString, int> Groups;
        // Points at a list filled by addEmployees, so roles must be added after employees.
        const QStringList *Members;
    } definitions[] = {
        {QStringLiteral("会计"),
         QStringLiteral("客户资料与业务登记"),
         {{QStringLiteral("group_client"), 63},
          {QStringLiteral("group_business"), 63},
          {QStringLiteral("group_service"), 35},
          {QStringLiteral("group_base"), 33}},
         &FAccountants},
        {QStringLiteral("客服"),
         QStringLiteral("咨询、投诉与回访"),
         {{QStringLiteral("group_client"), 63},
          {QStringLiteral("group_service"), 63},
          {QStringLiteral("group_base"), 33}},
         &FServiceStaff},
    };
    for (const auto &definition : definitions) {
        const QString roleId = NewGuidText();
        roles.Rows.append({text(roleId), text(definition.Name), text(definition.Remark),
                           text(Admin), text(Admin)});
        for (const QString &member : *definition.Members)
            links.Rows.append({text(NewGuidText()), text(member), text(roleId), number(1),
                               text(Admin), text(Admin)});
        // Operations with an empty parent get no row. For the others, the group is the key of the
        // operation whose first value equals the parent, ignoring case. The loop has no break, so
        // the last match wins, and an unmatched parent leaves the group empty.
        for (auto it = FSeed.Operations.cbegin(); it != FSeed.Operations.cend(); ++it) {
            const QString &parent = it.value().second;
            if (parent.isEmpty())
                continue;
            QString group;
            for (auto g = FSeed.Operations.cbegin(); g != FSeed.Operations.cend(); ++g) {
                if (g.value().first.compare(parent, Qt::CaseInsensitive) == 0)
                    group = g.key();
            }
            // modify_password gets 33 in both roles. Any other operation gets the role's value for
            // its group, or 0 when the role lists no such group, and its row is written even then.
            const int right = it.key() == QLatin1String("modify_password")
                                  ? 33
                                  : definition.Groups.value(group, 0);
            // operation_id takes the first value of the operation pair, the same value the parent
            // names are matched against.
            rights.Rows.append({text(NewGuidText()), text(roleId), text(it.value().first),
                                number(right), text(Admin), text(Admin)});
        }
    }
}
