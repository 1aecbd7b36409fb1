-- Optional, for SQL Server sites that want the server itself to hold the program's row
-- permissions (as the PostgreSQL schema always does): a login reads the records of tMiTypes and
-- tSubDivs his roles may read ('r'), changes, moves or deletes those they may write ('w'), and adds
-- records at the top or under one he may write. Members of "ORTA-Администраторы" and sysadmins see
-- and change everything. A role counts when the login holds its tUserRoles row and its database
-- role, as the program reads them. Run it once in the workstation's database, one batch per GO; it
-- was checked for T-SQL syntax only, never run: no SQL Server was at hand.
--
-- Unlike the PostgreSQL schema it has no list of the records a transaction has just inserted: a new
-- record stays unreadable to an ordinary user until the program has written its row permissions, in
-- the same transaction. A record under a hidden one is not lifted to its nearest readable ancestor
-- either; such records are reported as orphans in the trees.

-- @@ schema
CREATE SCHEMA vestar_rls
GO
-- @@ the roles of the session's login
CREATE FUNCTION vestar_rls.fn_LoginRoles()
RETURNS TABLE WITH SCHEMABINDING AS
RETURN
    SELECT r.id AS RoleId
    FROM dbo.tUserRoles ur
    INNER JOIN dbo.UserInfo u ON u.id = ur.InkUser
    INNER JOIN dbo.tRoles r ON r.id = ur.InkRole
    WHERE u.UserName = SUSER_SNAME() AND IS_MEMBER(r.fname) = 1
GO
-- @@ sees and changes everything
CREATE FUNCTION vestar_rls.fn_IsProgramAdmin()
RETURNS TABLE WITH SCHEMABINDING AS
RETURN
    SELECT 1 AS Yes
    WHERE IS_SRVROLEMEMBER('sysadmin') = 1 OR IS_MEMBER('ORTA-Администраторы') = 1
GO
-- @@ instrument types: read
CREATE FUNCTION vestar_rls.fn_MiTypesRead(@id int)
RETURNS TABLE WITH SCHEMABINDING AS
RETURN
    SELECT 1 AS Allowed
    WHERE EXISTS (SELECT 1 FROM vestar_rls.fn_IsProgramAdmin())
       OR EXISTS (SELECT 1 FROM dbo.tRoletMiTypes p
                  INNER JOIN vestar_rls.fn_LoginRoles() lr ON lr.RoleId = p.InkRole
                  WHERE p.InkId = @id AND p.r <> 0)
GO
-- @@ instrument types: write
CREATE FUNCTION vestar_rls.fn_MiTypesWrite(@id int)
RETURNS TABLE WITH SCHEMABINDING AS
RETURN
    SELECT 1 AS Allowed
    WHERE EXISTS (SELECT 1 FROM vestar_rls.fn_IsProgramAdmin())
       OR EXISTS (SELECT 1 FROM dbo.tRoletMiTypes p
                  INNER JOIN vestar_rls.fn_LoginRoles() lr ON lr.RoleId = p.InkRole
                  WHERE p.InkId = @id AND p.w <> 0)
GO
-- @@ instrument types: a new record's parent
CREATE FUNCTION vestar_rls.fn_MiTypesParent(@parentId int)
RETURNS TABLE WITH SCHEMABINDING AS
RETURN
    SELECT 1 AS Allowed
    WHERE @parentId IS NULL
       OR EXISTS (SELECT 1 FROM vestar_rls.fn_MiTypesWrite(@parentId))
GO
-- @@ subdivisions: read
CREATE FUNCTION vestar_rls.fn_SubDivsRead(@id int)
RETURNS TABLE WITH SCHEMABINDING AS
RETURN
    SELECT 1 AS Allowed
    WHERE EXISTS (SELECT 1 FROM vestar_rls.fn_IsProgramAdmin())
       OR EXISTS (SELECT 1 FROM dbo.tRoletSubDivs p
                  INNER JOIN vestar_rls.fn_LoginRoles() lr ON lr.RoleId = p.InkRole
                  WHERE p.InkId = @id AND p.r <> 0)
GO
-- @@ subdivisions: write
CREATE FUNCTION vestar_rls.fn_SubDivsWrite(@id int)
RETURNS TABLE WITH SCHEMABINDING AS
RETURN
    SELECT 1 AS Allowed
    WHERE EXISTS (SELECT 1 FROM vestar_rls.fn_IsProgramAdmin())
       OR EXISTS (SELECT 1 FROM dbo.tRoletSubDivs p
                  INNER JOIN vestar_rls.fn_LoginRoles() lr ON lr.RoleId = p.InkRole
                  WHERE p.InkId = @id AND p.w <> 0)
GO
-- @@ subdivisions: a new record's parent
CREATE FUNCTION vestar_rls.fn_SubDivsParent(@parentId int)
RETURNS TABLE WITH SCHEMABINDING AS
RETURN
    SELECT 1 AS Allowed
    WHERE @parentId IS NULL
       OR EXISTS (SELECT 1 FROM vestar_rls.fn_SubDivsWrite(@parentId))
GO
-- @@ the policy
CREATE SECURITY POLICY vestar_rls.RowPermissions
    ADD FILTER PREDICATE vestar_rls.fn_MiTypesRead(id) ON dbo.tMiTypes,
    ADD BLOCK PREDICATE vestar_rls.fn_MiTypesWrite(id) ON dbo.tMiTypes BEFORE UPDATE,
    ADD BLOCK PREDICATE vestar_rls.fn_MiTypesWrite(id) ON dbo.tMiTypes BEFORE DELETE,
    ADD BLOCK PREDICATE vestar_rls.fn_MiTypesParent(ParentId) ON dbo.tMiTypes AFTER INSERT,
    ADD FILTER PREDICATE vestar_rls.fn_SubDivsRead(id) ON dbo.tSubDivs,
    ADD BLOCK PREDICATE vestar_rls.fn_SubDivsWrite(id) ON dbo.tSubDivs BEFORE UPDATE,
    ADD BLOCK PREDICATE vestar_rls.fn_SubDivsWrite(id) ON dbo.tSubDivs BEFORE DELETE,
    ADD BLOCK PREDICATE vestar_rls.fn_SubDivsParent(ParentId) ON dbo.tSubDivs AFTER INSERT
    WITH (STATE = ON)
