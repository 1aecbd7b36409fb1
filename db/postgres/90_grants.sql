-- What every login may read to sign in and learn its own rights. Everything else is granted to
-- the "ORTA-…" roles.
GRANT USAGE ON SCHEMA dbo TO PUBLIC;
GRANT SELECT ON UserInfo, tRoles, tUserRoles, tDynamicPermissions, PermissionActions, DynPermActions,
    ActionConstraints, UserPrmsType, UserPrms, SoftCompatibility, infoVersion, MSUL_EMPLOYEES, v_MSUL_EMPLOYEES,
    tRoletMiTypes, tRoletSubDivs, sysusers
    TO PUBLIC;

-- Security administrators keep the roles, their members and their row permissions.
DO $$
BEGIN
    EXECUTE format('GRANT SELECT, INSERT, UPDATE, DELETE ON tRoles, tUserRoles, UserInfo, tRoletMiTypes, tRoletSubDivs TO %I',
                   dbo.role_server_name('ORTASecurityAdmin'));
    EXECUTE format('GRANT SELECT ON StaticPermissions, com_soft TO %I', dbo.role_server_name('ORTASecurityAdmin'));
END $$;

-- The roles of the program a login holds: its tUserRoles rows whose server role it is a member of.
-- PL/pgSQL, as the policies call it for every statement: its plan is kept (see role_server_name).
CREATE OR REPLACE FUNCTION dbo.login_role_ids(login_name name) RETURNS integer[]
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    RETURN (SELECT COALESCE(array_agg(r.id), '{}')
            FROM public.tUserRoles ur JOIN public.UserInfo u ON u.id = ur.InkUser
                 JOIN public.tRoles r ON r.id = ur.InkRole
            WHERE u.UserName = login_name
              AND COALESCE(pg_has_role(login_name, dbo.role_server_name(r.fname), 'MEMBER'), false));
END $$;

-- The records this transaction has inserted into a protected book, in a temporary table of the
-- session that only the owner of these functions may write (one the login made himself under that
-- name is refused); a rolled-back savepoint takes its rows with it, a commit empties it.
CREATE OR REPLACE FUNCTION dbo.new_records_table() RETURNS regclass
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    found regclass := to_regclass('pg_temp.vestar_new_records');
BEGIN
    IF found IS NULL THEN
        CREATE TEMP TABLE vestar_new_records (book text, id integer) ON COMMIT DELETE ROWS;
        found := to_regclass('pg_temp.vestar_new_records');
    END IF;
    IF (SELECT relowner FROM pg_class WHERE oid = found) <> (SELECT oid FROM pg_roles WHERE rolname = current_user) THEN
        RAISE EXCEPTION 'The session''s list of new records is not the server''s own.' USING ERRCODE = '42501';
    END IF;
    RETURN found;
END $$;
REVOKE ALL ON FUNCTION dbo.new_records_table() FROM PUBLIC;

-- Noted before the row is written: the read policy lets the transaction that inserts a record read
-- it back (INSERT … RETURNING) before its row permissions exist.
CREATE OR REPLACE FUNCTION dbo.note_new_record() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    EXECUTE format('INSERT INTO %s (book, id) VALUES ($1, $2)', dbo.new_records_table()) USING TG_TABLE_NAME, NEW.id;
    RETURN NEW;
END $$;

-- The records of a book this transaction has inserted; nothing when it has inserted none. Volatile:
-- read when a policy asks, after the insert's own row was noted.
CREATE OR REPLACE FUNCTION dbo.new_record_ids(book text) RETURNS integer[]
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    ids integer[];
BEGIN
    IF to_regclass('pg_temp.vestar_new_records') IS NULL THEN
        RETURN '{}';
    END IF;
    EXECUTE format('SELECT COALESCE(array_agg(id), ''{}'') FROM %s WHERE book = $1', dbo.new_records_table())
        INTO ids USING lower(book);
    RETURN ids;
END $$;

-- Whether the session's login sees and changes every record of the books: a superuser or a holder
-- of the administrators' role (role 1).
-- Asked by every statement on a protected book: role 1 alone is looked up, not all the login's roles.
CREATE OR REPLACE FUNCTION dbo.is_program_admin() RETURNS boolean
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    RETURN EXISTS (SELECT 1 FROM pg_catalog.pg_authid WHERE rolname = session_user AND rolsuper)
        OR EXISTS (SELECT 1 FROM public.UserInfo u JOIN public.tUserRoles ur ON ur.InkUser = u.id
                   JOIN public.tRoles r ON r.id = ur.InkRole
                   WHERE u.UserName = session_user AND r.id = 1
                     AND COALESCE(pg_has_role(session_user, dbo.role_server_name(r.fname), 'MEMBER'), false));
END $$;

-- Row permissions are kept by the security administrators. Anyone else writes them only for a
-- record his own transaction has just inserted (saving a new record writes its roles' rows), under
-- a parent he may change; he never changes or takes away another record's rights. TG_ARGV[0] is
-- the book the table protects.
CREATE OR REPLACE FUNCTION dbo.guard_row_permissions() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    book text := TG_ARGV[0];
    rights text := TG_TABLE_NAME;
    record_id integer := CASE WHEN TG_OP = 'DELETE' THEN OLD.InkId ELSE NEW.InkId END;
    caller name := session_user;
    created boolean;
    exists_now boolean;
    parent integer;
    may_write boolean;
BEGIN
    IF dbo.is_security_admin(caller) THEN
        RETURN CASE WHEN TG_OP = 'DELETE' THEN OLD ELSE NEW END;
    END IF;
    IF TG_OP = 'UPDATE' AND NEW.InkId <> OLD.InkId THEN
        RAISE EXCEPTION 'The row permissions of a record are not moved to another.' USING ERRCODE = '42501';
    END IF;
    EXECUTE format('SELECT true FROM public.%I WHERE id = $1', book) INTO exists_now USING record_id;
    -- A record deleted by this transaction takes its rights with it.
    IF TG_OP = 'DELETE' AND exists_now IS NULL THEN
        RETURN OLD;
    END IF;
    EXECUTE format('SELECT EXISTS (SELECT 1 FROM %s WHERE book = $1 AND id = $2)', dbo.new_records_table())
        INTO created USING book, record_id;
    IF NOT created THEN
        RAISE EXCEPTION 'The % permission was denied on the object ''%''.', TG_OP, rights USING ERRCODE = '42501';
    END IF;
    IF EXISTS (SELECT 1 FROM pg_attribute WHERE attrelid = format('public.%I', book)::regclass
               AND attname = 'parentid' AND NOT attisdropped) THEN
        EXECUTE format('SELECT ParentId FROM public.%I WHERE id = $1', book) INTO parent USING record_id;
        IF parent IS NOT NULL AND NOT 1 = ANY (dbo.login_role_ids(caller)) THEN
            EXECUTE format('SELECT EXISTS (SELECT 1 FROM public.%I p WHERE p.InkId = $1 AND p.w <> 0 '
                           'AND p.InkRole = ANY ($2))', rights)
                INTO may_write USING parent, dbo.login_role_ids(caller);
            IF NOT may_write THEN
                RAISE EXCEPTION 'The % permission was denied on the object ''%''.', TG_OP, rights
                    USING ERRCODE = '42501';
            END IF;
        END IF;
    END IF;
    RETURN CASE WHEN TG_OP = 'DELETE' THEN OLD ELSE NEW END;
END $$;

-- For each record of a book that the session's login may read and whose parent he may not, the
-- nearest ancestor he may read (NULL: the top). The tree is built as the program's own row model
-- shows it, a hidden record's children one level up, and nothing of a hidden record is told.
CREATE OR REPLACE FUNCTION dbo.visible_parents(book text)
RETURNS TABLE (id integer, parent integer)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    rights text := (SELECT lower(d.tablename) FROM public.tDynamicPermissions d
                    WHERE lower(d.tablename) = 'trole' || lower(book) LIMIT 1);
BEGIN
    IF rights IS NULL OR to_regclass(format('public.%I', lower(book))) IS NULL OR dbo.is_program_admin() THEN
        RETURN;
    END IF;
    RETURN QUERY EXECUTE format($q$
        WITH RECURSIVE readable AS (
            SELECT t.id FROM public.%1$I t
            WHERE t.id IN (SELECT p.InkId FROM public.%2$I p WHERE p.r <> 0 AND p.InkRole = ANY ($1))
               OR t.id = ANY ($2)
        ), walk AS (
            SELECT t.id, t.ParentId AS up, 1 AS depth
            FROM public.%1$I t JOIN readable r ON r.id = t.id
            WHERE t.ParentId IS NOT NULL AND t.ParentId NOT IN (SELECT id FROM readable)
            UNION ALL
            SELECT w.id, t.ParentId, w.depth + 1
            FROM walk w JOIN public.%1$I t ON t.id = w.up
            WHERE w.up NOT IN (SELECT id FROM readable) AND w.depth < 1000
        )
        SELECT w.id, w.up FROM walk w WHERE w.up IS NULL OR w.up IN (SELECT id FROM readable)
    $q$, lower(book), rights) USING dbo.login_role_ids(session_user), dbo.new_record_ids(book);
END $$;

-- The roles that may read a record, kept on the record itself so that reading a book costs one
-- array test a row, not a join with its rights: the rights table's writes bring them up to date
-- in the same statement. One function a book, made below, so that its statements are planned once
-- a session and not at every rights statement (a role's save sends one a record). The plan kept
-- is made while the rights table may still be empty: it is told to find rights by their index,
-- which a table filled later in the same save needs.
CREATE OR REPLACE FUNCTION dbo.make_readers_refresh(book text, rights text) RETURNS regprocedure
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $make$
DECLARE
    name text := 'refresh_readers_' || lower(book);
    assign text := format('UPDATE public.%I b SET vestar_readers = COALESCE((SELECT array_agg(p.InkRole ORDER BY p.InkRole) '
                          'FROM public.%I p WHERE p.InkId = b.id AND p.r <> 0), ''{}'') WHERE b.id IN ', book, rights);
BEGIN
    EXECUTE format($f$
        CREATE OR REPLACE FUNCTION dbo.%I() RETURNS trigger
        LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp SET enable_seqscan = off AS $body$
        BEGIN
            IF TG_OP = 'INSERT' THEN
                %s (SELECT InkId FROM new_rows);
            ELSIF TG_OP = 'DELETE' THEN
                %s (SELECT InkId FROM old_rows);
            ELSE
                %s (SELECT InkId FROM new_rows UNION SELECT InkId FROM old_rows);
            END IF;
            RETURN NULL;
        END $body$
    $f$, name, assign, assign, assign);
    RETURN format('dbo.%I()', name)::regprocedure;
END $make$;

-- Row permissions held by the server, for any client: a login reads the records of a registered
-- book his roles may read ('r') and those his transaction has just inserted, and changes, moves or
-- deletes those they may write ('w'); a new record goes at the top or under a record he may write.
-- The administrators' role sees and changes everything. Each rights list is read once a statement.
DO $$
DECLARE
    rights text;
    book text;
    readable text;
    writable text;
    refresh regprocedure;
    everything text := '(SELECT dbo.is_program_admin())';
BEGIN
    FOR rights IN SELECT lower(tablename) FROM tDynamicPermissions WHERE tablename ILIKE 'tRole%' LOOP
        book := substr(rights, 6);
        EXECUTE format('DROP TRIGGER IF EXISTS "TR_GuardRowPermissions" ON %I', rights);
        EXECUTE format('CREATE TRIGGER "TR_GuardRowPermissions" BEFORE INSERT OR UPDATE OR DELETE ON %I '
                       'FOR EACH ROW EXECUTE FUNCTION dbo.guard_row_permissions(%L)', rights, book);
        EXECUTE format('DROP TRIGGER IF EXISTS "TR_NoteNewRecord" ON %I', book);
        EXECUTE format('CREATE TRIGGER "TR_NoteNewRecord" BEFORE INSERT ON %I '
                       'FOR EACH ROW EXECUTE FUNCTION dbo.note_new_record()', book);
        -- The readers of a record are found by its id, whatever the role: without this index each
        -- rights statement read the whole rights table, and a big save grew with its square.
        EXECUTE format('CREATE INDEX IF NOT EXISTS %I ON %I (InkId)', 'IX_' || rights || '_InkId', rights);
        EXECUTE format('ALTER TABLE %I ADD COLUMN IF NOT EXISTS vestar_readers integer[] NOT NULL DEFAULT ''{}''', book);
        EXECUTE format('UPDATE %1$I b SET vestar_readers = COALESCE((SELECT array_agg(p.InkRole ORDER BY p.InkRole) '
                       'FROM %2$I p WHERE p.InkId = b.id AND p.r <> 0), ''{}'')', book, rights);
        refresh := dbo.make_readers_refresh(book, rights);
        EXECUTE format('DROP TRIGGER IF EXISTS "TR_Readers_Insert" ON %I', rights);
        EXECUTE format('CREATE TRIGGER "TR_Readers_Insert" AFTER INSERT ON %I REFERENCING NEW TABLE AS new_rows '
                       'FOR EACH STATEMENT EXECUTE FUNCTION %s', rights, refresh);
        EXECUTE format('DROP TRIGGER IF EXISTS "TR_Readers_Update" ON %I', rights);
        EXECUTE format('CREATE TRIGGER "TR_Readers_Update" AFTER UPDATE ON %I '
                       'REFERENCING OLD TABLE AS old_rows NEW TABLE AS new_rows '
                       'FOR EACH STATEMENT EXECUTE FUNCTION %s', rights, refresh);
        EXECUTE format('DROP TRIGGER IF EXISTS "TR_Readers_Delete" ON %I', rights);
        EXECUTE format('CREATE TRIGGER "TR_Readers_Delete" AFTER DELETE ON %I REFERENCING OLD TABLE AS old_rows '
                       'FOR EACH STATEMENT EXECUTE FUNCTION %s', rights, refresh);
        readable := 'vestar_readers && (SELECT dbo.login_role_ids(session_user))::integer[]';
        writable := format('IN (SELECT p.InkId FROM %I p WHERE p.w <> 0 '
                           'AND p.InkRole = ANY ((SELECT dbo.login_role_ids(session_user))::integer[]))', rights);
        EXECUTE format('ALTER TABLE %I ENABLE ROW LEVEL SECURITY', book);
        EXECUTE format('DROP POLICY IF EXISTS "PL_Read" ON %I', book);
        EXECUTE format('CREATE POLICY "PL_Read" ON %I FOR SELECT USING (%s OR %s OR id = ANY ((SELECT dbo.new_record_ids(%L))::integer[]))',
                       book, everything, readable, book);
        EXECUTE format('DROP POLICY IF EXISTS "PL_Insert" ON %I', book);
        EXECUTE format('CREATE POLICY "PL_Insert" ON %I FOR INSERT WITH CHECK (%s OR ParentId IS NULL OR ParentId %s)',
                       book, everything, writable);
        EXECUTE format('DROP POLICY IF EXISTS "PL_Update" ON %I', book);
        EXECUTE format('CREATE POLICY "PL_Update" ON %I FOR UPDATE USING (%s OR id %s OR id = ANY ((SELECT dbo.new_record_ids(%L))::integer[])) '
                       'WITH CHECK (true)', book, everything, writable, book);
        EXECUTE format('DROP POLICY IF EXISTS "PL_Delete" ON %I', book);
        EXECUTE format('CREATE POLICY "PL_Delete" ON %I FOR DELETE USING (%s OR id %s OR id = ANY ((SELECT dbo.new_record_ids(%L))::integer[]))',
                       book, everything, writable, book);
    END LOOP;
END $$;
