-- Documents kept in the database and their links to instrument types.

CREATE TABLE DocType (
    id integer GENERATED ALWAYS AS IDENTITY CONSTRAINT "PK_DocType" PRIMARY KEY,
    name varchar(100) NOT NULL
);

CREATE TABLE Doc (
    id integer GENERATED ALWAYS AS IDENTITY CONSTRAINT "PK_Doc" PRIMARY KEY,
    Descript varchar(255) NOT NULL CONSTRAINT "IX_Doc_Descript" UNIQUE,
    Type integer CONSTRAINT "FK_Doc_DocType" REFERENCES DocType (id),
    FileName varchar(255),
    Format varchar(20),
    Doc bytea,
    InsertDate timestamp(3) NOT NULL DEFAULT getdate(),
    CreatedBy varchar(128) NOT NULL DEFAULT session_user
);

-- CreatedBy names whoever added or last updated the document; no client writes it.
CREATE OR REPLACE FUNCTION dbo.doc_updated_by() RETURNS trigger
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    NEW.CreatedBy := session_user;
    RETURN NEW;
END $$;
-- Fired only when it has something to change: a row trigger copies the whole row, contents and all.
CREATE TRIGGER "TR_Doc_UpdatedBy" BEFORE INSERT OR UPDATE ON Doc
    FOR EACH ROW WHEN (NEW.CreatedBy IS DISTINCT FROM session_user) EXECUTE FUNCTION dbo.doc_updated_by();

-- Uncompressed, so that the program reads a document in slices without unpacking all before
-- each: most documents (PDF, office files, images) are compressed already.
ALTER TABLE Doc ALTER COLUMN Doc SET STORAGE EXTERNAL;

CREATE TABLE DocLinks (
    id integer GENERATED ALWAYS AS IDENTITY CONSTRAINT "PK_DocLinks" PRIMARY KEY,
    DocId integer NOT NULL CONSTRAINT "FK_DocLinks_Doc" REFERENCES Doc (id),
    MITypeId integer,
    PassId integer
);
CREATE INDEX "IX_DocLinks_DocId" ON DocLinks (DocId);
CREATE INDEX "IX_DocLinks_MITypeId" ON DocLinks (MITypeId);

-- A document's contents arrive in chunks, each written through the document's "text pointer" as on
-- SQL Server. Rewriting the whole value per chunk would make an upload quadratic in the file's
-- size, so the chunks go into a large object of the upload, written in place, and become Doc.Doc
-- once, when the transaction commits. Joined there, the value is held twice in the server's memory
-- (read whole, then the row's copy), whatever the number of chunks; a rollback drops the large
-- object too.
CREATE TABLE DocUploads (
    DocId integer NOT NULL CONSTRAINT "PK_DocUploads" PRIMARY KEY
        CONSTRAINT "FK_DocUploads_Doc" REFERENCES Doc (id) ON DELETE CASCADE,
    FirstOffset bigint NOT NULL,
    Contents oid NOT NULL
);

-- textptr(id, Doc): the pointer of a document's contents, null when they are null (SQL Server
-- gives a null column no pointer). Sixteen bytes, as SQL Server's: the document's id and a mark.
CREATE OR REPLACE FUNCTION textptr(doc_id integer, contents bytea) RETURNS bytea
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN contents IS NULL THEN NULL
                ELSE int4send(doc_id) || '\x56444f430000000000000000'::bytea END::bytea
$$;

-- updatetext(pointer, offset, length, buffer): replaces the contents from offset on (length null:
-- to the end) with buffer. Runs with the caller's rights on Doc; the large object is the caller's.
CREATE OR REPLACE FUNCTION updatetext(pointer bytea, at_offset bigint, delete_length bigint, buffer bytea)
RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    doc_id integer;
    upload DocUploads;
    fd integer;
BEGIN
    IF pointer IS NULL OR length(pointer) <> 16 THEN
        RAISE EXCEPTION 'updatetext: invalid text pointer' USING ERRCODE = '22023';
    END IF;
    IF delete_length IS NOT NULL THEN
        RAISE EXCEPTION 'updatetext: only a deletion to the end is supported' USING ERRCODE = '0A000';
    END IF;
    doc_id := (get_byte(pointer, 0) << 24) | (get_byte(pointer, 1) << 16) | (get_byte(pointer, 2) << 8)
              | get_byte(pointer, 3);
    -- The row is locked and must exist; the first chunk empties what was there.
    PERFORM 1 FROM Doc WHERE id = doc_id FOR UPDATE;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'updatetext: the document % does not exist', doc_id USING ERRCODE = '02000';
    END IF;
    IF at_offset = 0 THEN
        UPDATE Doc SET Doc = ''::bytea WHERE id = doc_id;
    END IF;
    SELECT * INTO upload FROM DocUploads WHERE DocId = doc_id;
    IF FOUND AND at_offset < upload.FirstOffset THEN
        DELETE FROM DocUploads WHERE DocId = doc_id;
        upload := NULL;
    END IF;
    IF upload.DocId IS NULL THEN
        INSERT INTO DocUploads (DocId, FirstOffset, Contents) VALUES (doc_id, at_offset, lo_create(0))
        RETURNING * INTO upload;
    END IF;
    -- 131072 | 262144: INV_WRITE | INV_READ.
    fd := lo_open(upload.Contents, 393216);
    PERFORM lo_truncate64(fd, at_offset - upload.FirstOffset);
    PERFORM lo_lseek64(fd, at_offset - upload.FirstOffset, 0);
    PERFORM lowrite(fd, coalesce(buffer, ''::bytea));
    PERFORM lo_close(fd);
END $$;

-- At commit the upload becomes the document's contents, behind the part before its first chunk.
-- CreatedBy is set here, so that the row trigger, which would copy the whole row twice, stays idle.
CREATE OR REPLACE FUNCTION doc_uploads_join() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE
    upload DocUploads;
BEGIN
    SELECT * INTO upload FROM DocUploads WHERE DocId = NEW.DocId;
    IF NOT FOUND THEN
        RETURN NULL;
    END IF;
    IF upload.FirstOffset = 0 THEN
        UPDATE Doc SET Doc = lo_get(upload.Contents), CreatedBy = session_user WHERE id = upload.DocId;
    ELSE
        UPDATE Doc SET Doc = substring(coalesce(Doc, ''::bytea) FROM 1 FOR upload.FirstOffset::integer)
                             || lo_get(upload.Contents),
                       CreatedBy = session_user
        WHERE id = upload.DocId;
    END IF;
    DELETE FROM DocUploads WHERE DocId = upload.DocId;
    RETURN NULL;
END $$;

-- An upload row never outlives its large object, however it goes (joined, restarted, or with its
-- document deleted in the same transaction).
CREATE OR REPLACE FUNCTION doc_uploads_unlink() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    PERFORM lo_unlink(OLD.Contents);
    RETURN NULL;
END $$;

CREATE TRIGGER "TR_DocUploads_Unlink" AFTER DELETE ON DocUploads
    FOR EACH ROW EXECUTE FUNCTION doc_uploads_unlink();
CREATE CONSTRAINT TRIGGER "TR_DocUploads_Join" AFTER INSERT ON DocUploads
    DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION doc_uploads_join();

-- dbo.com_GetMITPathEx(id, separator, skip, levels): the names on the way from an instrument type
-- up its tree, the type's own first, joined by the separator; the first skip names are left out
-- and at most levels names are given (0: all).
CREATE OR REPLACE FUNCTION dbo.com_GetMITPathEx(type_id integer, separator varchar, skip integer, levels integer)
RETURNS varchar LANGUAGE plpgsql STABLE AS $$
DECLARE
    result varchar := NULL;
    current_id integer := type_id;
    name varchar;
    parent integer;
    position integer := 0;
    taken integer := 0;
BEGIN
    WHILE current_id IS NOT NULL AND position < 100 LOOP
        SELECT fName, ParentId INTO name, parent FROM tMiTypes WHERE id = current_id;
        EXIT WHEN NOT FOUND;
        IF position >= skip AND (levels <= 0 OR taken < levels) THEN
            result := CASE WHEN result IS NULL THEN name ELSE result || separator || name END;
            taken := taken + 1;
        END IF;
        position := position + 1;
        current_id := parent;
    END LOOP;
    RETURN result;
END $$;
