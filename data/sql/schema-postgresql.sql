-- The PostgreSQL part of a new database. The tables come from schema.sql
-- (the server converts its column types to the domains below) and go where
-- the line "-- @tables" stands; seed.sql runs unchanged afterwards.
--
-- Text compares without regard to case (citext); the domains keep the names
-- of the declared types, by which the server tells bit, money, long text,
-- GUID and date-time columns apart as the embedded engine does.

create extension if not exists citext;

create domain ntext as citext;
create domain uniqueidentifier as citext;
create domain datetime as timestamp(0);
create domain smalldatetime as timestamp(0);
create domain tbit as smallint;
create domain tmoney as numeric(19, 4);

-- "+" between two texts joins them, as in the statements' own dialect.
create function cm_concat(a citext, b citext) returns citext
language sql immutable as $$ select (a::text || b::text)::citext $$;
create operator + (leftarg = citext, rightarg = citext, function = cm_concat);

create function newid() returns citext
language sql volatile as $$ select ('{' || upper(gen_random_uuid()::text) || '}')::citext $$;

create function getdate() returns timestamp(0)
language sql stable as $$ select localtimestamp(0) $$;

create function len(s text) returns integer
language sql immutable as $$ select length(rtrim(s, ' ')) $$;

create function charindex(needle text, haystack text, start integer default 1) returns integer
language sql immutable as $$
    select case when needle is null or haystack is null then null
                when strpos(lower(substr(haystack, greatest(start, 1))), lower(needle)) = 0 then 0
                else strpos(lower(substr(haystack, greatest(start, 1))), lower(needle))
                     + greatest(start, 1) - 1 end
$$;

-- convert(char type, x[, style]): the stored form (styles 20, 21, 23, 120,
-- 121), 102 yyyy.MM.dd, 111 yyyy/MM/dd, 112 yyyyMMdd, 108 and 8 HH:mm:ss;
-- cut to the type's length.
create function cm_convert(type text, v timestamp, style integer default null) returns citext
language sql immutable as $$
    select left(to_char(v, case style when 102 then 'YYYY.MM.DD' when 111 then 'YYYY/MM/DD'
                                      when 112 then 'YYYYMMDD' when 108 then 'HH24:MI:SS'
                                      when 8 then 'HH24:MI:SS' else 'YYYY-MM-DD HH24:MI:SS' end),
                coalesce(substring(type from '\((\d+)\)')::integer, 2147483647))::citext
$$;
create function cm_convert(type text, v text, style integer default null) returns citext
language sql immutable as $$
    select left(v, coalesce(substring(type from '\((\d+)\)')::integer, 2147483647))::citext
$$;
create function cm_convert(type text, v numeric, style integer default null) returns citext
language sql immutable as $$ select cm_convert(type, v::text, style) $$;

create function cm_datepart(part text) returns text
language sql immutable as $$
    select case lower(part)
        when 'year' then 'year' when 'yy' then 'year' when 'yyyy' then 'year'
        when 'quarter' then 'quarter' when 'qq' then 'quarter' when 'q' then 'quarter'
        when 'month' then 'month' when 'mm' then 'month' when 'm' then 'month'
        when 'day' then 'day' when 'dd' then 'day' when 'd' then 'day'
        when 'dayofyear' then 'day' when 'dy' then 'day'
        when 'week' then 'week' when 'wk' then 'week' when 'ww' then 'week'
        when 'hour' then 'hour' when 'hh' then 'hour'
        when 'minute' then 'minute' when 'mi' then 'minute' when 'n' then 'minute'
        when 'second' then 'second' when 'ss' then 'second' when 's' then 'second'
        else cast(null as text) end
$$;

create function datediff(part text, a timestamp, b timestamp) returns bigint
language plpgsql immutable as $$
declare
    p text := cm_datepart(part);
    days bigint;
begin
    if p is null then
        raise exception 'datediff: invalid date part';
    end if;
    if a is null or b is null then
        return null;
    end if;
    days := b::date - a::date;
    return case p
        when 'year' then extract(year from b) - extract(year from a)
        when 'quarter' then (extract(year from b) - extract(year from a)) * 4
                            + (extract(month from b)::int - 1) / 3 - (extract(month from a)::int - 1) / 3
        when 'month' then (extract(year from b) - extract(year from a)) * 12
                          + extract(month from b) - extract(month from a)
        when 'day' then days
        when 'week' then (days + extract(dow from a)::int - extract(dow from b)::int) / 7
        when 'hour' then days * 24 + extract(hour from b) - extract(hour from a)
        when 'minute' then (days * 24 + extract(hour from b) - extract(hour from a)) * 60
                           + extract(minute from b) - extract(minute from a)
        else ((days * 24 + extract(hour from b) - extract(hour from a)) * 60
              + extract(minute from b) - extract(minute from a)) * 60
             + floor(extract(second from b)) - floor(extract(second from a)) end;
end
$$;

create function dateadd(part text, n bigint, d timestamp) returns timestamp(0)
language plpgsql immutable as $$
declare
    p text := cm_datepart(part);
begin
    if p is null then
        raise exception 'dateadd: invalid date part';
    end if;
    return case p
        when 'quarter' then d + make_interval(months => (n * 3)::int)
        when 'week' then d + make_interval(days => (n * 7)::int)
        when 'year' then d + make_interval(years => n::int)
        when 'month' then d + make_interval(months => n::int)
        when 'day' then d + make_interval(days => n::int)
        when 'hour' then d + make_interval(hours => n::int)
        when 'minute' then d + make_interval(mins => n::int)
        else d + make_interval(secs => n) end;
end
$$;

create function datepart(part text, d timestamp) returns integer
language plpgsql immutable as $$
declare
    p text := cm_datepart(part);
begin
    if p is null then
        raise exception 'datepart: invalid date part';
    end if;
    return case p when 'second' then floor(date_part('second', d))
                  else date_part(p, d) end;
end
$$;

create function year(d timestamp) returns integer
language sql immutable as $$ select extract(year from d)::integer $$;
create function month(d timestamp) returns integer
language sql immutable as $$ select extract(month from d)::integer $$;
create function day(d timestamp) returns integer
language sql immutable as $$ select extract(day from d)::integer $$;

-- Bit columns hold 0 or 1: any other number that a statement writes is
-- stored as 1. cm_prepare_bits() gives every table with bit columns the
-- trigger that does it; the server calls it again after statements that
-- create or alter tables.
create function cm_bits() returns trigger
language plpgsql as $$
declare
    c text;
    v jsonb := to_jsonb(new);
    fixed jsonb := '{}';
begin
    foreach c in array tg_argv loop
        if v ->> c is not null and (v ->> c)::numeric not in (0, 1) then
            fixed := fixed || jsonb_build_object(c, 1);
        end if;
    end loop;
    if fixed <> '{}' then
        new := jsonb_populate_record(new, fixed);
    end if;
    return new;
end
$$;

create function cm_prepare_bits() returns void
language plpgsql as $$
declare
    r record;
begin
    for r in select c.oid::regclass as tab,
                    string_agg(quote_literal(a.attname), ', ' order by a.attnum) as cols
             from pg_class c
             join pg_namespace n on n.oid = c.relnamespace
             join pg_attribute a on a.attrelid = c.oid and a.attnum > 0 and not a.attisdropped
             join pg_type t on t.oid = a.atttypid and t.typname = 'tbit'
             where c.relkind in ('r', 'p') and n.nspname not in ('pg_catalog', 'information_schema')
             group by c.oid loop
        execute format('create or replace trigger cm_bits before insert or update on %s '
                       'for each row execute function cm_bits(%s)', r.tab, r.cols);
    end loop;
end
$$;

-- @tables

select cm_prepare_bits();

create function getuser(user_id citext) returns citext
language sql stable as $$ select name from t_employee where id = user_id $$;

create function getdic(dic_id citext) returns citext
language sql stable as $$ select name from t_dic where id = dic_id $$;

-- The modules on which any enabled role of the user holds a right, and their groups.
create function getmenus(user_id citext)
returns table (id citext, code citext, name citext, parent_id citext, ordering integer)
language sql stable as $$
    with granted as (select distinct o.id, o.parent_id from t_operation o
                     join t_role_operation ro on ro.operation_id = o.id
                     join t_user_role ur on ur.role_id = ro.role_id
                     where ur.user_id = getmenus.user_id and ur.enabled = 1
                       and ro.operation_right <> 0)
    select o.id, o.code, o.name, o.parent_id, o.ordering from t_operation o
    where o.id in (select g.id from granted g) or o.id in (select g.parent_id from granted g)
    order by o.ordering, o.code
$$;

-- Per module code the rights of the user's enabled roles combined.
create function rights_of_user(user_id citext)
returns table (code citext, operation_right integer)
language sql stable as $$
    select o.code, bit_or(ro.operation_right) from t_user_role ur
    join t_role_operation ro on ro.role_id = ur.role_id
    join t_operation o on o.id = ro.operation_id
    where ur.user_id = rights_of_user.user_id and ur.enabled = 1 and o.parent_id is not null
    group by o.code order by min(o.ordering), o.code
$$;

-- The entries of a dictionary type, each after its parent.
create function getdics(type_code citext)
returns table (id citext, name citext, parent_id citext)
language sql stable as $$
    with recursive kind as (select t.id from t_dic_type t where t.code = getdics.type_code),
    entries as (select d.* from t_dic d where d.type_id in (select k.id from kind k)),
    tree(id, name, parent_id, ordering, level) as (
        select e.id, e.name, e.parent_id, e.ordering, 0 from entries e
        where e.parent_id is null or e.parent_id not in (select x.id from entries x)
        union all
        select e.id, e.name, e.parent_id, e.ordering, tree.level + 1 from entries e
        join tree on e.parent_id = tree.id)
    select tree.id, tree.name, tree.parent_id from tree order by level, ordering, name
$$;

create function getcompanys(company_kind integer)
returns table (id citext, name citext, region_id citext)
language sql stable as $$
    select c.id, c.name, c.region_id from t_company c where c.kind = company_kind order by c.name
$$;

-- One link per employee and role: a second one of the same pair is skipped.
create function tr_user_role_once() returns trigger
language plpgsql as $$
begin
    if exists (select 1 from t_user_role where user_id = new.user_id and role_id = new.role_id) then
        return null;
    end if;
    return new;
end
$$;
create trigger tr_user_role_once before insert on t_user_role
for each row execute function tr_user_role_once();

-- Rows that others still use are refused with a "column reference" error.
create function tr_role_in_use() returns trigger
language plpgsql as $$
begin
    if exists (select 1 from t_user_role where role_id = old.id and enabled <> 0) then
        raise exception 'The DELETE statement conflicted with COLUMN REFERENCE constraint: users still hold this role (t_user_role)';
    end if;
    return old;
end
$$;
create trigger tr_role_in_use before delete on t_role
for each row execute function tr_role_in_use();

create function tr_employee_in_use() returns trigger
language plpgsql as $$
begin
    if exists (select 1 from t_user_role where user_id = old.id and enabled <> 0) then
        raise exception 'The DELETE statement conflicted with COLUMN REFERENCE constraint: the employee still holds roles (t_user_role)';
    end if;
    return old;
end
$$;
create trigger tr_employee_in_use before delete on t_employee
for each row execute function tr_employee_in_use();

create function tr_operation_in_use() returns trigger
language plpgsql as $$
begin
    if exists (select 1 from t_role_operation where operation_id = old.id and operation_right <> 0) then
        raise exception 'The DELETE statement conflicted with COLUMN REFERENCE constraint: a role still has rights on this operation (t_role_operation)';
    end if;
    return old;
end
$$;
create trigger tr_operation_in_use before delete on t_operation
for each row execute function tr_operation_in_use();
